#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/vector_width.h"
#include "output/picture.h"
#include "output/sample_limit.h"
#include "output/stream_write.h"
#include "output/white_level.h"
#include "output/writers.h"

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
    bool wide;        // vector loops as wide as the processor has

    // The factor from a pixel's linear channels to output levels:
    // (magnitude / white) ^ (gamma - 1) x brightness x 442 / white, for every
    // pixel of a span. The powers come first, one call each; the rest then runs
    // on several pixels at once.
    void scales(const rgb_span& span, double* __restrict scale) const {
        const int count = span.count;
        for (int i = 0; i < count; ++i) {
            const double magnitude_sq = span.magnitude_sq[i];
            // pow(0, negative) is infinite; a black pixel stays black at any gamma.
            scale[i] = magnitude_sq == 0 ? 0 : std::pow(magnitude_sq / white_sq, exponent);
        }
        run_vector_loop<finish_scales>(wide, scale, count, brightness, white);
    }

    RAWVANE_VECTOR_LOOP static void finish_scales(double* scale, int count, double brightness, double white) {
        for (int i = 0; i < count; ++i) scale[i] = scale[i] * brightness * full_scale_magnitude / white;
    }
};

using colour_levels = std::int32_t[3][rgb_span_size];

// Each channel times its pixel's scale, limited to a byte.
RAWVANE_VECTOR_LOOP void levels_of(const rgb_span& span, const double* scale, colour_levels& levels) {
    const int count = span.count;
    for (int i = 0; i < count; ++i) {
        levels[0][i] = limited_sample(span.r[i] * scale[i], 255);
        levels[1][i] = limited_sample(span.g[i] * scale[i], 255);
        levels[2][i] = limited_sample(span.b[i] * scale[i], 255);
    }
}

// The levels are worked out for the whole span first, with vectors as wide as
// the processor has, and only then spread into the interleaved bytes.
void store_colour(const rgb_span& span, const double* scale, bool wide, std::uint8_t* __restrict out) {
    const int count = span.count;
    colour_levels levels;
    run_vector_loop<levels_of>(wide, span, scale, levels);
    if constexpr (std::endian::native == std::endian::little) {
        // A pixel's three bytes go out in one four-byte store, whose fourth byte the
        // next pixel's store overwrites; the last pixel's would lie past the span.
        std::uint32_t packed[rgb_span_size];
        for (int i = 0; i < count; ++i)
            packed[i] = static_cast<std::uint32_t>(levels[0][i]) | static_cast<std::uint32_t>(levels[1][i]) << 8 |
                        static_cast<std::uint32_t>(levels[2][i]) << 16;
        for (int i = 0; i + 1 < count; ++i) std::memcpy(out + 3 * i, &packed[i], sizeof packed[i]);
        if (count > 0) std::memcpy(out + 3 * (count - 1), &packed[count - 1], 3);
    } else {
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < 3; ++c) out[3 * i + c] = static_cast<std::uint8_t>(levels[c][i]);
        }
    }
}

// The grey level in quarter steps, for a span.
RAWVANE_VECTOR_LOOP void grey_levels(const rgb_span& span, const double* scale, std::int32_t* __restrict levels) {
    const int count = span.count;
    for (int i = 0; i < count; ++i) levels[i] = limited_sample(std::sqrt(span.magnitude_sq[i] / 3) * scale[i] * 4, 1020);
}

// The grey level in quarter steps: its two low bits raise the red byte (bit 0)
// and the blue byte (bit 1) by one, so 1020 is 255, 255, 255.
void store_grey(const rgb_span& span, const double* scale, bool wide, std::uint8_t* __restrict out) {
    const int count = span.count;
    std::int32_t levels[rgb_span_size];
    run_vector_loop<grey_levels>(wide, span, scale, levels);
    for (int i = 0; i < count; ++i) {
        const std::int32_t level = levels[i];
        const std::int32_t base = level / 4;
        out[3 * i] = static_cast<std::uint8_t>(base + (level & 1));
        out[3 * i + 1] = static_cast<std::uint8_t>(base);
        out[3 * i + 2] = static_cast<std::uint8_t>(base + ((level >> 1) & 1));
    }
}

}  // namespace

status write_ppm(std::FILE* out) {
    const double white = white_level();
    const tone_curve curve{white, white * white, (options.gamma - 1) * 0.5, options.brightness, wide_vectors()};
    const auto store = options.black_and_white ? store_grey : store_colour;
    const int width = picture_width();
    const int height = picture_height();
    if (std::fprintf(out, "P6\n%d %d\n255\n", width, height) < 0)
        return status::system_failure(status_code::output_failed, errno);
    const std::size_t row_bytes = bytes_per_pixel * static_cast<std::size_t>(width);
    return convert_in_chunks(
        row_bytes, "ppm calloc failed",
        [&](int y, std::uint8_t* row) {
            convert_picture_row(y, [&](int x, const rgb_span& span) {
                double scale[rgb_span_size];
                curve.scales(span, scale);
                store(span, scale, curve.wide, row + bytes_per_pixel * static_cast<std::size_t>(x));
            });
        },
        // There is no use going on past a failed write.
        [&](const std::uint8_t* row) { return write_bytes(out, row, row_bytes); });
}

}  // namespace rawvane
