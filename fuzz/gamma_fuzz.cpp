// Fuzz target: the PPM writer's bytes with the approximated gamma term against
// those of the exact path, for a picture's settings and a span of pixels taken
// from the input. The first bytes choose the gamma, the brightness, the white
// level and the loops; each pixel then takes a byte that chooses its kind and
// the bytes its values are made of, up to a few spans' worth, so that a large
// input costs no more than a small one. Any byte that differs stops the run.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/conversion.h"
#include "common/vector_width.h"
#include "output/gamma_term.h"
#include "output/ppm_pixels.h"
#include "input_bytes.h"

namespace {

using namespace rawvane;
using fuzzing::input_bytes;

constexpr int most_spans = 8;

struct picture_settings {
    double gamma;
    double brightness;
    double white;
};

picture_settings settings_from(input_bytes& in, std::uint64_t flags) {
    picture_settings picture;
    // Mostly within the exponents and brightnesses the approximation covers, a
    // little beyond them; any double at all when the flags say so.
    picture.gamma = flags & 4 ? in.any_double() : -7.5 + 17 * in.fraction(2);
    picture.brightness = flags & 8 ? in.any_double() : std::exp2(140 * in.fraction(2) - 70);
    picture.white = static_cast<double>(512 + in.take(3) % (262143 - 512 + 1));
    return picture;
}

double exact_scale(const picture_settings& picture, double magnitude_sq) {
    return exact_gamma_term(magnitude_sq, picture.white * picture.white, (picture.gamma - 1) * 0.5) *
           picture.brightness * 442 / picture.white;
}

void pixel_from(input_bytes& in, const picture_settings& picture, rgb_span& span, int i) {
    double* channels[] = {span.r, span.g, span.b};
    const std::uint64_t kind = in.take(1);
    switch (kind % 4) {
    case 0:  // any doubles
        for (double* channel : channels) channel[i] = in.any_double();
        span.magnitude_sq[i] = in.any_double();
        break;
    case 1:  // sensor values times a multiplier, and their magnitude
        for (double* channel : channels) channel[i] = static_cast<double>(in.take(2)) * (1 + static_cast<double>(kind / 4) / 16);
        span.magnitude_sq[i] = span.r[i] * span.r[i] + span.g[i] * span.g[i] + span.b[i] * span.b[i];
        break;
    case 2: {  // each channel's product a hair from a whole level
        span.magnitude_sq[i] = static_cast<double>(in.take(5));
        const double scale = exact_scale(picture, span.magnitude_sq[i]);
        for (double* channel : channels) {
            const double level = static_cast<double>(in.take(1));
            const double hair = static_cast<double>(static_cast<std::int8_t>(in.take(1))) * std::exp2(-static_cast<double>(in.take(1) % 64));
            channel[i] = level * (1 + hair * 0x1p-20) / scale;
        }
        break;
    }
    default:  // channels and magnitude unrelated
        for (double* channel : channels) channel[i] = static_cast<double>(in.take(2));
        span.magnitude_sq[i] = static_cast<double>(in.take(6)) * std::exp2(static_cast<double>(in.take(1)) - 160);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_bytes in(data, size);
    const std::uint64_t flags = in.take(1);
    const picture_settings picture = settings_from(in, flags);
    const bool grey = flags & 1;
    static const bool wide_available = speed_settings::from_environment().wide_vectors;
    const bool wide = flags & 2 && wide_available;
    const ppm_pixels approximated({picture.white, picture.gamma, picture.brightness, grey, wide, true});
    const ppm_pixels exact({picture.white, picture.gamma, picture.brightness, grey, wide, false});
    for (int spans = 0; spans < most_spans && !in.empty(); ++spans) {
        rgb_span span;
        span.count = 0;
        while (span.count < rgb_span_size && !in.empty()) pixel_from(in, picture, span, span.count++);
        std::uint8_t fast_bytes[3 * rgb_span_size];
        std::uint8_t exact_bytes[3 * rgb_span_size];
        approximated.store(span, fast_bytes);
        exact.store(span, exact_bytes);
        if (std::memcmp(fast_bytes, exact_bytes, 3 * static_cast<std::size_t>(span.count)) != 0) std::abort();
    }
    return 0;
}
