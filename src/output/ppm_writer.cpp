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

// Each channel times its pixel's scale, limited to a byte.
void store_colour(const rgb_span& span, const double* scale, std::uint8_t* out) {
    for (int i = 0; i < span.count; ++i) {
        out[3 * i] = static_cast<std::uint8_t>(limited_sample(span.r[i] * scale[i], 255));
        out[3 * i + 1] = static_cast<std::uint8_t>(limited_sample(span.g[i] * scale[i], 255));
        out[3 * i + 2] = static_cast<std::uint8_t>(limited_sample(span.b[i] * scale[i], 255));
    }
}

// The grey level in quarter steps: its two low bits raise the red byte (bit 0)
// and the blue byte (bit 1) by one, so 1020 is 255, 255, 255.
void store_grey(const rgb_span& span, const double* scale, std::uint8_t* out) {
    for (int i = 0; i < span.count; ++i) {
        const std::int32_t level = limited_sample(std::sqrt(span.magnitude_sq[i] / 3) * scale[i] * 4, 1020);
        const std::int32_t base = level / 4;
        out[3 * i] = static_cast<std::uint8_t>(base + (level & 1));
        out[3 * i + 1] = static_cast<std::uint8_t>(base);
        out[3 * i + 2] = static_cast<std::uint8_t>(base + ((level >> 1) & 1));
    }
}

}  // namespace

void write_ppm(std::FILE* out) {
    const double white = white_level();
    const tone_curve curve{white, white * white, (options.gamma - 1) * 0.5, options.brightness};
    const auto store = options.black_and_white ? store_grey : store_colour;
    const int width = picture_width();
    const int height = picture_height();
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const std::size_t row_bytes = bytes_per_pixel * static_cast<std::size_t>(width);
    std::uint8_t* rows = allocate_zeroed(static_cast<std::size_t>(picture_chunk_rows()), row_bytes, "ppm calloc failed");
    convert_in_chunks(
        rows, row_bytes,
        [&](int y, std::uint8_t* row) {
            convert_picture_row(y, [&](int x, const rgb_span& span) {
                double scale[rgb_span_size];
                for (int i = 0; i < span.count; ++i) scale[i] = curve.scale(span.magnitude_sq[i]);
                store(span, scale, row + bytes_per_pixel * static_cast<std::size_t>(x));
            });
        },
        [&](const std::uint8_t* row) { std::fwrite(row, 1, row_bytes, out); });
    std::free(rows);
}

}  // namespace rawvane
