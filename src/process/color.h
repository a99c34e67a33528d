// Conversion of a pixel's channel values to red, green and blue.
#pragma once

#include <cstdint>

namespace rawvane {

struct rgb_value {
    double r = 0;
    double g = 0;
    double b = 0;
    double magnitude_sq = 0;
};

// Builds `camera.cmyg_matrix` from the four-colour filter responses and `camera.color_mul`.
void compute_cmyg_matrix();

void pixel_to_rgb(rgb_value& out, const std::uint16_t pixel[4]);

}  // namespace rawvane
