#include <cmath>
#include <cstdlib>

#include "output/picture.h"
#include "output/sample_limit.h"
#include "output/white_level.h"
#include "output/writers.h"
#include "output/zeroed_buffer.h"

namespace rawvane {

namespace {

// 442 / sqrt(3) = 255.19: a neutral pixel whose magnitude is the white level
// comes out just at full scale.
constexpr double full_scale_magnitude = 442;

constexpr std::size_t bytes_per_pixel = 3;

struct tone_curve {
    double white;
    double white_sq;
    double exponent;  // (gamma - 1) / 2, applied to the squared magnitude
    double brightness;

    // The factor from a pixel's linear channels to output levels:
    // (magnitude / white) ^ (gamma - 1) x brightness x 442 / white.
    double scale(double magnitude_sq) const {
        // pow(0, negative) is infinite; a black pixel stays black at any gamma.
        const double term = magnitude_sq == 0 ? 0 : std::pow(magnitude_sq / white_sq, exponent);
        return term * brightness * full_scale_magnitude / white;
    }
};

void store_colour(const rgb_value& rgb, double scale, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(limited_sample(rgb.r * scale, 255));
    out[1] = static_cast<std::uint8_t>(limited_sample(rgb.g * scale, 255));
    out[2] = static_cast<std::uint8_t>(limited_sample(rgb.b * scale, 255));
}

// The grey level in quarter steps: its two low bits raise the red byte (bit 0)
// and the blue byte (bit 1) by one, so 1020 is 255, 255, 255.
void store_grey(const rgb_value& rgb, double scale, std::uint8_t* out) {
    const std::int32_t level = limited_sample(std::sqrt(rgb.magnitude_sq / 3) * scale * 4, 1020);
    const std::int32_t base = level / 4;
    out[0] = static_cast<std::uint8_t>(base + (level & 1));
    out[1] = static_cast<std::uint8_t>(base);
    out[2] = static_cast<std::uint8_t>(base + ((level >> 1) & 1));
}

}  // namespace

void write_ppm(std::FILE* out) {
    const double white = white_level();
    const tone_curve curve{white, white * white, (options.gamma - 1) * 0.5, options.brightness};
    const auto store = options.black_and_white ? store_grey : store_colour;
    const int width = picture_width();
    const int height = picture_height();
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::uint8_t* row = allocate_zeroed(static_cast<std::size_t>(width), bytes_per_pixel, "ppm calloc failed");
    for (int y = 0; y < height; ++y) {
        convert_picture_row(y, [&](int x, const rgb_value& rgb) {
            store(rgb, curve.scale(rgb.magnitude_sq), row + bytes_per_pixel * static_cast<std::size_t>(x));
        });
        std::fwrite(row, 1, bytes_per_pixel * static_cast<std::size_t>(width), out);
    }
    std::free(row);
}

}  // namespace rawvane
