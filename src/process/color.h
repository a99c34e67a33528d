// Conversion of a pixel's channel values to red, green and blue.
#pragma once

#include <cstdint>

#include "common/state.h"
#include "common/vector_width.h"

namespace rawvane {

struct rgb_value {
    double r = 0;
    double g = 0;
    double b = 0;
    double magnitude_sq = 0;
};

// Builds `camera.cmyg_matrix` from the four-colour filter responses and `camera.color_mul`.
void compute_cmyg_matrix(camera_info& camera);

// A pixel's channels as red, green and blue for `camera`.
void pixel_to_rgb(const camera_info& camera, rgb_value& out, const std::uint16_t channels[4]);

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
    // `wide_vectors` as `speed_settings` says.
    rgb_converter(const camera_info& camera, bool wide_vectors);

    // Converts `count` (at most rgb_span_size) pixels.
    void convert(const pixel* pixels, int count, rgb_span& out) const;

    void operator()(rgb_value& out, const std::uint16_t channels[4]) const {
        if (three_colors_) {
            out.r = scaled(channels[0], color_mul_[0], clip_);
            out.g = scaled(channels[1], color_mul_[1], clip_);
            out.b = scaled(channels[2], color_mul_[2], clip_);
        } else {
            out.r = mixed(channels, matrix_[0]);
            out.g = mixed(channels, matrix_[1]);
            out.b = mixed(channels, matrix_[2]);
        }
        out.magnitude_sq = magnitude_sq(out.r, out.g, out.b);
    }

private:
    // Three colours: the channel times its multiplier, limited to the clip level.
    static double scaled(std::uint16_t value, double multiplier, double clip) {
        const double product = static_cast<double>(value) * multiplier;
        return product > clip ? clip : product;
    }
    // Four colours: a row of the matrix applied to all four channels, added from left to right.
    static double mixed(const std::uint16_t channels[4], const double* weights) {
        const double sum =
            channels[0] * weights[0] + channels[1] * weights[1] + channels[2] * weights[2] + channels[3] * weights[3];
        return sum < 0 ? 0 : sum;
    }
    static double magnitude_sq(double r, double g, double b) { return r * r + g * g + b * b; }

    // The loops of `convert`, built for the baseline and, where the processor has it, for AVX2.
    RAWVANE_VECTOR_LOOP static void convert_loops(const rgb_converter& to_rgb, const pixel* pixels, int count,
                                                  rgb_span& out);

    bool three_colors_;
    bool wide_;
    double clip_;
    double color_mul_[3];
    double matrix_[3][4];
};

}  // namespace rawvane
