// Converting spans of pixels, with the baseline and the wider loops, against pixel_to_rgb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/state.h"
#include "process/color.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using RgbSpan = testing::conversion_fixture;

// Bit for bit, but any NaN matches any other: which NaN an invalid operation yields
// depends on the order of its operands in the machine code, and every writer turns
// every NaN into the same output sample.
bool same_bits(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct conversion_case {
    const char* name;
    int colors;
    double color_mul[3];
    std::int32_t clip_max;
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

const conversion_case cases[] = {
    {"three colours", 3, {1.91, 1.0, 1.22}, 16384},
    {"three colours, clip 16000", 3, {2.242, 1.0, 1.245}, 16000},
    // Multipliers from any scaling the command line accepts, NaN and infinity included.
    {"three colours, odd multipliers", 3, {nan, -0.5, inf}, 16384},
    {"four colours", 4, {1.469, 1.0, 1.327}, 16384},
    {"four colours, odd multipliers", 4, {inf, nan, -2.0}, 16384},
};

TEST_F(RgbSpan, EveryPixelAsPixelToRgbWithEitherLoops) {
    std::mt19937 random(8);
    std::vector<pixel> pixels(rgb_span_size);
    for (auto& p : pixels) {
        for (auto& channel : p) channel = static_cast<std::uint16_t>(random());
    }
    pixels[0][0] = pixels[0][1] = pixels[0][2] = pixels[0][3] = 0;
    for (const auto& c : cases) {
        job.camera.color_count = c.colors;
        job.camera.clip_max = c.clip_max;
        for (int k = 0; k < 3; ++k) job.camera.color_mul[k] = c.color_mul[k];
        compute_cmyg_matrix(job.camera);
        for (const bool wide : {false, processor_has_avx2()}) {
            SCOPED_TRACE(std::string(c.name) + (wide ? ", AVX2" : ", baseline"));
            speed.wide_vectors = wide;
            const rgb_converter to_rgb(job.camera, speed.wide_vectors);
            rgb_span span;
            // A short span too, so that the loops' leftover pixels are covered.
            for (int count : {rgb_span_size, 7}) {
                to_rgb.convert(pixels.data(), count, span);
                ASSERT_EQ(span.count, count);
                for (int i = 0; i < count; ++i) {
                    rgb_value expected;
                    pixel_to_rgb(job.camera, expected, pixels[static_cast<std::size_t>(i)]);
                    ASSERT_TRUE(same_bits(span.r[i], expected.r)) << "pixel " << i;
                    ASSERT_TRUE(same_bits(span.g[i], expected.g)) << "pixel " << i;
                    ASSERT_TRUE(same_bits(span.b[i], expected.b)) << "pixel " << i;
                    ASSERT_TRUE(same_bits(span.magnitude_sq[i], expected.magnitude_sq)) << "pixel " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace rawvane
