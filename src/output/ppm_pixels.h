// The PPM writer's bytes for spans of pixels: one picture's tone curve (white
// level, gamma, brightness) applied to each pixel's channels, in colour or in grey.
#pragma once

#include <cstdint>
#include <optional>

#include "output/gamma_term.h"
#include "process/color.h"

namespace rawvane {

struct ppm_tone_settings {
    double white;
    double gamma;
    double brightness;
    bool black_and_white;
    bool wide;        // vector loops as wide as the processor has (`speed_settings::wide_vectors`)
    bool fast_gamma;  // the approximated gamma term wherever it provably gives the same bytes
};

class ppm_pixels {
public:
    explicit ppm_pixels(const ppm_tone_settings& settings);

    // Writes the span's pixels, three bytes each, to `out`, and returns how many
    // of them took the exact path, the power function's term: all of them where
    // the picture's terms are not approximated.
    int store(const rgb_span& span, std::uint8_t* out) const;

private:
    double exact_scale(double magnitude_sq) const;
    template <auto exact_loop, auto banded_loop, typename Levels, typename Redo>
    int settle_levels(const rgb_span& span, const double* scale, Levels& levels, Redo redo) const;
    int store_colour(const rgb_span& span, const double* scale, std::uint8_t* out) const;
    int store_grey(const rgb_span& span, const double* scale, std::uint8_t* out) const;

    double white_;
    double white_sq_;
    double exponent_;  // (gamma - 1) / 2, applied to the squared magnitude
    double brightness_;
    bool black_and_white_;
    bool wide_;
    std::optional<gamma_approximation> approximation_;
};

}  // namespace rawvane
