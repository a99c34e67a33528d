// Conversion of a pixel's channel values to red, green and blue.
#pragma once

#include <cstdint>

#include "common/state.h"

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

// The results of `pixel_to_rgb` for a run of pixels, one array per field, so
// that loops over them can work on several pixels at once.
constexpr int rgb_span_size = 256;
struct rgb_span {
    int count = 0;
    double r[rgb_span_size];
    double g[rgb_span_size];
    double b[rgb_span_size];
    double magnitude_sq[rgb_span_size];
};

// `pixel_to_rgb` with the camera's parameters read once, for loops over many
// pixels: the same arithmetic in the same order, so the same results, but
// inline and with nothing to reload from `camera` between pixels.
class rgb_converter {
public:
    rgb_converter();

    // Converts `count` (at most rgb_span_size) pixels.
    void convert(const pixel* pixels, int count, rgb_span& out) const;

    void operator()(rgb_value& out, const std::uint16_t pixel[4]) const {
        double rgb[3];
        if (three_colors_) {
            for (int c = 0; c < 3; ++c) {
                const double scaled = static_cast<double>(pixel[c]) * color_mul_[c];
                rgb[c] = scaled > clip_ ? clip_ : scaled;
            }
        } else {
            for (int o = 0; o < 3; ++o) {
                const double* weights = matrix_[o];
                const double sum = pixel[0] * weights[0] + pixel[1] * weights[1] +
                                   pixel[2] * weights[2] + pixel[3] * weights[3];
                rgb[o] = sum < 0 ? 0 : sum;
            }
        }
        out.r = rgb[0];
        out.g = rgb[1];
        out.b = rgb[2];
        out.magnitude_sq = out.r * out.r + out.g * out.g + out.b * out.b;
    }

private:
    bool three_colors_;
    double clip_;
    double color_mul_[3];
    double matrix_[3][4];
};

}  // namespace rawvane
