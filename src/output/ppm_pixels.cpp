#include "output/ppm_pixels.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "common/vector_width.h"
#include "output/sample_limit.h"

namespace rawvane {

namespace {

// 442 / sqrt(3) = 255.19: a neutral pixel whose magnitude is the white level
// comes out just at full scale.
constexpr double full_scale_magnitude = 442;

constexpr std::int32_t colour_top = 255;
// The grey level counts quarter steps.
constexpr std::int32_t grey_top = 1020;

// Where the approximated term may stand in for the exact one. Let t' be the
// approximated term and t = pow(x, e) the exact one, for the same x = M / W²:
//   |t' / x^e - 1| <= a = 2^-38 (`gamma_approximation::relative_error`);
//   |t / x^e - 1| <= p; glibc's pow is within about half a unit in the last
//   place (2^-53), and p = 2^-40 is allowed, a maths library 4096 units out.
// Both terms then go through the same roundings, in the written order: times
// the brightness, times 442, over W, and times the channel (in grey: times
// sqrt(M / 3), the same on both sides, then times 4, which is exact). While
// |e| <= 4 and the brightness lies from 2^-64 to 2^64, the terms lie between
// 2^-517 and 2^517 and the scales between 2^-600 and 2^600, so each of these
// roundings but the last is within u = 2^-53 of its result. With I the same
// product in real numbers, the exact path's product is v = I (1 + A) and the
// approximated one v' = I (1 + B), where
//   |A| <= (1 + p)(1 + u)^4 - 1,  |B| <= (1 + a)(1 + u)^4 - 1,
//   |v - v'| <= |v'| (|A| + |B|) / (1 - |B|) < |v'| 2^-37.6.
// The last product may leave the normal range: an overflow is infinite and at
// the top on both sides; an underflow leaves both sides within 2^-1074 of a
// product below 1, level 0 on both. The band's edges v' (1 - 2^-36) and
// v' (1 + 2^-36), each rounded once more, still lie beyond v' (1 -/+ 2^-37.5),
// so v lies between them. A level, trunc(v) limited to 0..top and 0 for NaN,
// never falls as v grows, so where both edges give one level, v gives it too.
// A NaN channel is NaN on both sides, an infinite one the same infinity (the
// scale is positive and finite), and a black pixel's term is exactly 0 on both,
// so that every one of its products is the same. A NaN term, where the
// approximation gives none, is taken as unsettled: the exact path works it out.
constexpr double band = 0x1p-36;
constexpr double below_band = 1 - band;
constexpr double above_band = 1 + band;
static_assert(gamma_approximation::relative_error <= 0x1p-38, "the band above is worked out for this bound");

constexpr double least_brightness = 0x1p-64;
constexpr double most_brightness = 0x1p64;

double scale_of(double term, double brightness, double white) {
    return term * brightness * full_scale_magnitude / white;
}

RAWVANE_VECTOR_LOOP void finish_scales(double* scale, int count, double brightness, double white) {
    for (int i = 0; i < count; ++i) scale[i] = scale_of(scale[i], brightness, white);
}

std::int32_t colour_level(double channel, double scale) {
    return limited_sample(channel * scale, colour_top);
}

double grey_product(double magnitude_sq, double scale) {
    return std::sqrt(magnitude_sq / 3) * scale * 4;
}

std::int32_t grey_level(double magnitude_sq, double scale) {
    return limited_sample(grey_product(magnitude_sq, scale), grey_top);
}

// The level at the band's lower edge; `unsettled` is set where the upper edge's differs.
std::int32_t banded_level(double product, std::int32_t top, std::int32_t& unsettled) {
    const std::int32_t low = limited_sample(product * below_band, top);
    unsettled |= low != limited_sample(product * above_band, top);
    return low;
}

// A NaN scale, where the approximation gives no term, is never settled.
bool settled(std::int32_t unsettled, double scale) {
    return !unsettled && scale >= 0;
}

using colour_levels = std::int32_t[3][rgb_span_size];

RAWVANE_VECTOR_LOOP void colour_levels_of(const rgb_span& span, const double* scale, colour_levels& levels) {
    const int count = span.count;
    for (int i = 0; i < count; ++i) {
        levels[0][i] = colour_level(span.r[i], scale[i]);
        levels[1][i] = colour_level(span.g[i], scale[i]);
        levels[2][i] = colour_level(span.b[i], scale[i]);
    }
}

RAWVANE_VECTOR_LOOP void banded_colour_levels(const rgb_span& span, const double* scale, colour_levels& levels,
                                              std::int32_t* __restrict unsettled) {
    const int count = span.count;
    for (int i = 0; i < count; ++i) {
        const double s = scale[i];
        std::int32_t doubt = 0;
        levels[0][i] = banded_level(span.r[i] * s, colour_top, doubt);
        levels[1][i] = banded_level(span.g[i] * s, colour_top, doubt);
        levels[2][i] = banded_level(span.b[i] * s, colour_top, doubt);
        unsettled[i] = doubt;
    }
}

RAWVANE_VECTOR_LOOP void grey_levels_of(const rgb_span& span, const double* scale, std::int32_t* __restrict levels) {
    const int count = span.count;
    for (int i = 0; i < count; ++i) levels[i] = grey_level(span.magnitude_sq[i], scale[i]);
}

RAWVANE_VECTOR_LOOP void banded_grey_levels(const rgb_span& span, const double* scale, std::int32_t* __restrict levels,
                                            std::int32_t* __restrict unsettled) {
    const int count = span.count;
    for (int i = 0; i < count; ++i) {
        std::int32_t doubt = 0;
        levels[i] = banded_level(grey_product(span.magnitude_sq[i], scale[i]), grey_top, doubt);
        unsettled[i] = doubt;
    }
}

// The levels are worked out for the whole span first, with vectors as wide as
// the processor has, and only then spread into the interleaved bytes.
void pack_colour(const colour_levels& levels, int count, std::uint8_t* __restrict out) {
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

// The grey level in quarter steps: its two low bits raise the red byte (bit 0)
// and the blue byte (bit 1) by one, so 1020 is 255, 255, 255.
void pack_grey(const std::int32_t* levels, int count, std::uint8_t* __restrict out) {
    for (int i = 0; i < count; ++i) {
        const std::int32_t level = levels[i];
        const std::int32_t base = level / 4;
        out[3 * i] = static_cast<std::uint8_t>(base + (level & 1));
        out[3 * i + 1] = static_cast<std::uint8_t>(base);
        out[3 * i + 2] = static_cast<std::uint8_t>(base + ((level >> 1) & 1));
    }
}

}  // namespace

// The levels of a span: with the exact scales, `exact_loop` for all of them;
// with approximated ones, `banded_loop`, and `redo(i)` for each pixel i whose
// levels the band leaves in doubt. Returns how many pixels took the exact path.
template <auto exact_loop, auto banded_loop, typename Levels, typename Redo>
int ppm_pixels::settle_levels(const rgb_span& span, const double* scale, Levels& levels, Redo redo) const {
    if (!approximation_) {
        run_vector_loop<exact_loop>(wide_, span, scale, levels);
        return span.count;
    }
    std::int32_t unsettled[rgb_span_size];
    run_vector_loop<banded_loop>(wide_, span, scale, levels, unsettled);
    int exact = 0;
    for (int i = 0; i < span.count; ++i) {
        if (settled(unsettled[i], scale[i])) continue;
        redo(i);
        ++exact;
    }
    return exact;
}

ppm_pixels::ppm_pixels(const ppm_tone_settings& settings)
    : white_(settings.white),
      white_sq_(settings.white * settings.white),
      exponent_((settings.gamma - 1) * 0.5),
      brightness_(settings.brightness),
      black_and_white_(settings.black_and_white),
      wide_(settings.wide) {
    if (settings.fast_gamma && gamma_approximation::covers(exponent_) && brightness_ >= least_brightness &&
        brightness_ <= most_brightness)
        approximation_.emplace(exponent_);
}

double ppm_pixels::exact_scale(double magnitude_sq) const {
    return scale_of(exact_gamma_term(magnitude_sq, white_sq_, exponent_), brightness_, white_);
}

int ppm_pixels::store(const rgb_span& span, std::uint8_t* out) const {
    double scale[rgb_span_size];
    if (approximation_) {
        approximation_->terms(span.magnitude_sq, white_sq_, span.count, scale, wide_);
    } else {
        // The powers come first, one call each; the rest then runs on several pixels at once.
        for (int i = 0; i < span.count; ++i) scale[i] = exact_gamma_term(span.magnitude_sq[i], white_sq_, exponent_);
    }
    run_vector_loop<finish_scales>(wide_, scale, span.count, brightness_, white_);
    return black_and_white_ ? store_grey(span, scale, out) : store_colour(span, scale, out);
}

int ppm_pixels::store_colour(const rgb_span& span, const double* scale, std::uint8_t* out) const {
    colour_levels levels;
    const int exact = settle_levels<colour_levels_of, banded_colour_levels>(span, scale, levels, [&](int i) {
        const double s = exact_scale(span.magnitude_sq[i]);
        levels[0][i] = colour_level(span.r[i], s);
        levels[1][i] = colour_level(span.g[i], s);
        levels[2][i] = colour_level(span.b[i], s);
    });
    pack_colour(levels, span.count, out);
    return exact;
}

int ppm_pixels::store_grey(const rgb_span& span, const double* scale, std::uint8_t* out) const {
    std::int32_t levels[rgb_span_size];
    const int exact = settle_levels<grey_levels_of, banded_grey_levels>(span, scale, levels, [&](int i) {
        levels[i] = grey_level(span.magnitude_sq[i], exact_scale(span.magnitude_sq[i]));
    });
    pack_grey(levels, span.count, out);
    return exact;
}

}  // namespace rawvane
