// The 48-bit writers share one rule for their samples: the linear channel
// value times the brightness, truncated and limited to 0..65535.
#include <gtest/gtest.h>

#include "support/conversion_fixture.h"

#include <limits>
#include <string>

#include "output/writers.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using DeepWriters = testing::conversion_fixture;

using testing::writer_picture;

constexpr double infinity = std::numeric_limits<double>::infinity();

// One pixel's input and the sample expected from it. The channel value goes through the multiplier
// first, is limited to clip_max, and only then meets the brightness.
struct sample_case {
    const char* name;
    std::uint16_t channel;
    double multiplier;
    std::int32_t clip_max;
    double brightness;
    std::uint16_t sample;
};

// Pairs a writer with the reader that decodes its output, so that a test can compare samples
// without knowing the format.
struct deep_writer {
    const char* name;
    output_writer writer;
    // An empty result means the bytes could not be decoded, so callers test it before looking at
    // the picture.
    std::optional<testing::decoded_picture> (*read)(const std::vector<std::uint8_t>&);
};

// Both tests below loop over this table, so a format added here is held to the same samples and
// the same pixel order.
const deep_writer deep_writers[] = {
    {"psd", write_psd, testing::read_psd},
    {"png", write_png, testing::read_png},
};

class LinearSample : public testing::conversion_fixture_with_param<sample_case> {};

TEST_P(LinearSample, SameInBothDeepWriters) {
    const auto& c = GetParam();
    for (const auto& format : deep_writers) {
        SCOPED_TRACE(format.name);
        writer_picture picture(job, 1, 1);
        // With equal multipliers and equal channel values, all three colours must give the same
        // sample.
        for (double& m : job.camera.color_mul) m = c.multiplier;
        job.camera.clip_max = c.clip_max;
        options.brightness = c.brightness;
        picture.set(0, 0, c.channel, c.channel, c.channel);
        const auto decoded = format.read(testing::write_to_memory(job, format.writer));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->at(0, 0), (std::array<std::uint16_t, 3>{c.sample, c.sample, c.sample}));
    }
}

// 1073741824, far above the largest product of channel and multiplier in the cases that use it, so
// the clip leaves them alone.
constexpr std::int32_t no_clip = 1 << 30;

// The two clipped cases show the order of the steps: 16383 x 1.592 is about 26081, which the clip
// cuts to 16384; brightness 4 makes that 65536, limited to 65535, while brightness 1 leaves 16384.
// NegativeTimesNegative needs the channel to stay at -1000 until the brightness is applied, since
// a limit to 0 before that would give 0 instead of 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinearSample,
    ::testing::Values(sample_case{"Zero", 0, 1.0, no_clip, 1.0, 0},
                      sample_case{"Truncated", 1000, 1.0007, no_clip, 1.0, 1000},
                      // 0x1234: swapped bytes would read back as 0x3412.
                      sample_case{"ByteOrder", 4660, 1.0, no_clip, 1.0, 4660},
                      sample_case{"JustBelowFullScale", 65535, 0.99999999, no_clip, 1.0, 65534},
                      sample_case{"FullScale", 65535, 1.0, no_clip, 1.0, 65535},
                      sample_case{"ClippedChannelTimesFour", 16383, 1.592, 16384, 4.0, 65535},
                      sample_case{"ClippedChannelAtBrightnessOne", 16383, 1.592, 16384, 1.0, 16384},
                      sample_case{"BeyondThirtyOneBits", 65535, 1.0, no_clip, 1e5, 65535},
                      sample_case{"HugeBrightness", 1, 1.0, no_clip, 1e300, 65535},
                      sample_case{"NegativeBrightness", 1000, 1.0, no_clip, -1.0, 0},
                      sample_case{"NegativeTimesNegative", 1000, -1.0, no_clip, -1.0, 1000},
                      sample_case{"HugeNegativeBrightness", 1000, 1.0, no_clip, -1e300, 0},
                      // 0 x infinity is NaN, which must come out as 0.
                      sample_case{"ZeroTimesInfiniteBrightness", 0, 1.0, no_clip, infinity, 0},
                      sample_case{"InfiniteBrightness", 5, 1.0, no_clip, infinity, 65535}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Rows top first, each left to right, red green blue, nothing from the border.
TEST_F(DeepWriters, EverySampleInItsPlace) {
    // Unequal sides, so that swapped rows and columns cannot pass.
    constexpr int width = 3, height = 2;
    for (const auto& format : deep_writers) {
        SCOPED_TRACE(format.name);
        writer_picture picture(job, width, height);
        // Column and row land in different hex digits, and green and blue add 0x300 and 0x600, so
        // no two samples of the picture are equal. Pixel (2, 1) holds 0x1122, 0x1422 and 0x1722.
        auto red = [](int x, int y) { return static_cast<std::uint16_t>(0x0102 + 0x10 * x + 0x1000 * y); };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                picture.set(x, y, red(x, y), static_cast<std::uint16_t>(red(x, y) + 0x300),
                            static_cast<std::uint16_t>(red(x, y) + 0x600));
            }
        }
        const auto decoded = format.read(testing::write_to_memory(job, format.writer));
        ASSERT_TRUE(decoded);
        // The size has to match before the loops below use the expected width and height to index
        // the decoded picture.
        ASSERT_EQ(decoded->width, width);
        ASSERT_EQ(decoded->height, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::array<std::uint16_t, 3> expected = {red(x, y),
                                                               static_cast<std::uint16_t>(red(x, y) + 0x300),
                                                               static_cast<std::uint16_t>(red(x, y) + 0x600)};
                EXPECT_EQ(decoded->at(x, y), expected) << "x " << x << " y " << y;
            }
        }
    }
}

}  // namespace
}  // namespace rawvane
