#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/state.h"
#include "process/interpolate.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using channels = std::array<int, 4>;

constexpr std::uint32_t rgb_pattern = 0x94949494;    // rows 01 12 01 12 ...
constexpr std::uint32_t cmyg_2row = 0xb4b4b4b4;      // rows 01 32 01 32 ...
constexpr std::uint32_t cmyg_4row = 0xe1e4e1e4;      // rows 01 23 10 23 ...
constexpr std::uint32_t cmyg_8row = 0x1b4e4b1e;      // rows 23 10 32 01 23 01 32 10

// A mosaic scene in `image`: each pixel's sample in its own colour's channel.
class Interpolation : public testing::conversion_fixture {
protected:
    void make_scene(int height, int width, std::uint32_t pattern, int colors, int sample = 1000) {
        job.camera.height = height;
        job.camera.width = width;
        job.camera.cfa_pattern = pattern;
        job.camera.color_count = colors;
        options.low_light = 16;
        const std::size_t count = static_cast<std::size_t>(height) * static_cast<std::size_t>(width);
        image_buffer_.reset(new pixel[count]());
        job.image = image_buffer_.get();
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) set(r, c, sample);
        }
    }

    // Samples of a fixed pseudo-random scene below `limit`.
    void fill_noise(std::uint32_t seed, std::uint32_t limit = 16384) {
        for (int r = 0; r < job.camera.height; ++r) {
            for (int c = 0; c < job.camera.width; ++c) {
                seed = seed * 1664525u + 1013904223u;
                set(r, c, static_cast<int>((seed >> 8) % limit));
            }
        }
    }

    void set(int r, int c, int sample) {
        at(job.image, r, c)[job.camera.cfa_color(r, c)] = static_cast<std::uint16_t>(sample);
    }

    std::uint16_t* at(pixel* buffer, int r, int c) {
        return buffer[static_cast<std::size_t>(r) * static_cast<std::size_t>(job.camera.width) + static_cast<std::size_t>(c)];
    }

    channels result(int r, int c) {
        const std::uint16_t* p = at(job.image, r, c);
        return {p[0], p[1], p[2], p[3]};
    }

    std::vector<std::uint16_t> snapshot() {
        const std::size_t values = static_cast<std::size_t>(job.camera.height) * static_cast<std::size_t>(job.camera.width) * 4;
        const std::uint16_t* first = &job.image[0][0];
        return {first, first + values};
    }

    void run() { EXPECT_TRUE(interpolate_in_place(job, 0).is_ok()); }

private:
    std::unique_ptr<pixel[]> image_buffer_;
};

struct uniform_case {
    const char* name;
    std::uint32_t pattern;
    int colors;
    int sample;
    std::int32_t low_light;
};

const uniform_case uniform_cases[] = {
    {"three colours", rgb_pattern, 3, 1000, 16},
    {"three colours, no low-light bias", rgb_pattern, 3, 777, 0},
    {"four colours, two-row period", cmyg_2row, 4, 1000, 16},
    {"four colours, four-row period", cmyg_4row, 4, 4321, 16},
    {"four colours, eight-row period", cmyg_8row, 4, 16383, 0},
    {"16-bit samples, largest bias", cmyg_8row, 4, 65535, 7168},
    {"16-bit samples, smallest bias", rgb_pattern, 3, 65535, 0},
    {"zero field", cmyg_4row, 4, 0, 16},
};

TEST_F(Interpolation, UniformFieldStaysUniform) {
    for (const auto& test : uniform_cases) {
        SCOPED_TRACE(test.name);
        make_scene(20, 14, test.pattern, test.colors, test.sample);
        options.low_light = test.low_light;
        run();
        const int s = test.sample;
        const channels expected = test.colors == 3 ? channels{s, s, s, 0} : channels{s, s, s, s};
        for (int r = 4; r < 16; ++r) {
            for (int c = 4; c < 10; ++c) ASSERT_EQ(result(r, c), expected) << "pixel " << r << "," << c;
        }
    }
}

struct spot_case {
    const char* name;
    int row, col, sample;
    std::int32_t low_light;
    std::vector<std::pair<std::array<int, 2>, channels>> expected;
};

// Every sample 1000 except one; centres at even/even are colour 0, odd/odd colour 2.
const spot_case spot_cases[] = {
    {"bright red pixel and its neighbours", 8, 8, 2000, 16,
     {{{8, 8}, {2000, 1283, 1283, 0}},
      {{8, 9}, {1500, 1000, 1000, 0}},
      {{9, 8}, {1500, 1000, 1000, 0}},
      {{9, 9}, {1250, 1000, 1000, 0}}}},
    {"odd sum of centre and far sample drops its half", 8, 8, 2001, 16, {{{8, 8}, {2001, 1284, 1284, 0}}}},
    {"bright red pixel without low-light bias", 8, 8, 2000, 0, {{{8, 8}, {2000, 1331, 1331, 0}}}},
    {"green centre smoothed with its diagonals", 8, 9, 1100, 16, {{{8, 9}, {1038, 1050, 1038, 0}}}},
    {"black red pixel", 8, 8, 0, 16, {{{8, 8}, {0, 345, 345, 0}}}},
    {"black red pixel without low-light bias", 8, 8, 0, 0, {{{8, 8}, {0, 15, 15, 0}}}},
};

TEST_F(Interpolation, SingleSpotInThreeColourMosaic) {
    for (const auto& test : spot_cases) {
        SCOPED_TRACE(test.name);
        make_scene(16, 16, rgb_pattern, 3);
        set(test.row, test.col, test.sample);
        options.low_light = test.low_light;
        run();
        for (const auto& [position, expected] : test.expected) {
            EXPECT_EQ(result(position[0], position[1]), expected) << "pixel " << position[0] << "," << position[1];
        }
    }
}

TEST_F(Interpolation, OtherColourRowsWeighStraightAndDiagonalNeighbours) {
    // Centre (11, 8) is colour 0; the row two above has colour 1 there, so the row just above
    // contributes its own samples (128 straight, 64 diagonal), while the row below, whose far
    // row holds colour 0 again, gives ratio estimates at weight 100.
    make_scene(20, 16, cmyg_8row, 4);
    set(11, 8, 1600);
    set(10, 7, 700);   // colour 2, diagonal
    set(10, 8, 1200);  // colour 3, straight above
    set(10, 9, 900);   // colour 2, diagonal
    set(12, 7, 800);   // colour 3, estimate 953
    set(12, 8, 1300);  // colour 2, estimate 1373 against the far sample below
    set(12, 9, 1100);  // colour 3, estimate 1310
    set(13, 8, 1400);  // far pixel of (12, 8)
    run();
    // ch1: two estimates 1191; ch2: (64*700 + 64*900 + 100*1373 + 114) / 228;
    // ch3: (128*1200 + 100*953 + 100*1310 + 164) / 328.
    EXPECT_EQ(result(11, 8), (channels{1600, 1191, 1051, 1158}));
}

TEST_F(Interpolation, FourRowMosaicUsesOwnSamplesAboveAndBelow) {
    // Centre (8, 8) is colour 0 with colour 1 two rows up and down: rows 7 and 9 (colours 2
    // and 3) add their own samples; the row itself gives estimates for colour 1.
    make_scene(16, 16, cmyg_4row, 4);
    set(8, 8, 2000);
    set(8, 9, 1300);   // colour 1, estimate 1668
    set(7, 7, 1200);   // colour 3
    set(7, 8, 900);    // colour 2
    set(7, 9, 1400);   // colour 3
    set(9, 7, 800);    // colour 3
    set(9, 8, 1102);   // colour 2
    run();
    // ch1: (128300 + 166800 + 100) / 200; ch2: (128*900 + 128*1102 + 128) / 256;
    // ch3: (64 * (1200 + 1400 + 800 + 1000) + 128) / 256.
    EXPECT_EQ(result(8, 8), (channels{2000, 1476, 1001, 1100}));
}

TEST_F(Interpolation, CentreColourInOtherColourRowAddsNothing) {
    // Rows 01 10 23 23: centre (9, 8) has colour 1, row 7 has colour 2 in its column, so row 8
    // is an other-colour row, yet its diagonals share the centre's colour. They must not pull
    // the centre's own channel towards their 3000.
    make_scene(16, 16, 0xee14ee14, 4);
    set(8, 7, 3000);
    set(8, 9, 3000);
    run();
    EXPECT_EQ(result(9, 8), (channels{1000, 1000, 1000, 1000}));
}

TEST_F(Interpolation, BorderAndUnusedChannelKeepLoadedValues) {
    make_scene(19, 13, rgb_pattern, 3);
    fill_noise(7);
    const auto before = snapshot();
    run();
    const auto after = snapshot();
    for (int r = 0; r < 19; ++r) {
        for (int c = 0; c < 13; ++c) {
            const bool interior = r >= 4 && r < 15 && c >= 4 && c < 9;
            for (int ch = 0; ch < 4; ++ch) {
                const std::size_t i = (static_cast<std::size_t>(r) * 13 + static_cast<std::size_t>(c)) * 4 + static_cast<std::size_t>(ch);
                if (!interior) {
                    EXPECT_EQ(after[i], before[i]) << "border pixel " << r << "," << c;
                }
                if (ch == 3) {
                    EXPECT_EQ(after[i], 0) << "pixel " << r << "," << c;
                }
            }
        }
    }
}

TEST_F(Interpolation, TooSmallImagesAreLeftAlone) {
    const std::array<int, 2> sizes[] = {{8, 16}, {1, 16}, {16, 8}, {9, 1}};
    for (const auto& [height, width] : sizes) {
        SCOPED_TRACE(::testing::Message() << height << "x" << width);
        make_scene(height, width, cmyg_8row, 4);
        fill_noise(3);
        const auto before = snapshot();
        run();
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Interpolation, BrightSamplesSaturateInsteadOfWrapping) {
    // A full-scale centre whose far pixels are 0 makes every estimate close to twice the
    // neighbour's 65535; the result must stop at 65535.
    for (std::int32_t low_light : {0, 7168}) {
        SCOPED_TRACE(low_light);
        make_scene(16, 16, rgb_pattern, 3, 65535);
        for (int r : {6, 8, 10}) {
            for (int c : {6, 8, 10}) set(r, c, r == 8 && c == 8 ? 65535 : 0);
        }
        options.low_light = low_light;
        run();
        EXPECT_EQ(result(8, 8), (channels{65535, 65535, 65535, 0}));
    }
}

TEST_F(Interpolation, ExtremeSixteenBitScenesStayBounded) {
    // Full-scale samples with a sparse grid of zeros: next to the zeros every product and sum
    // reaches its largest, and the sanitizer build turns any overflow into a failure. A pixel
    // whose 3 x 3 neighbours are all full scale estimates at least 65535 in every channel
    // (its far pixels are never brighter than itself), so it must come out at exactly 65535.
    const std::uint32_t patterns[] = {rgb_pattern, cmyg_2row, cmyg_4row, cmyg_8row};
    for (std::uint32_t pattern : patterns) {
        for (std::int32_t low_light : {0, 16, 7168}) {
            SCOPED_TRACE(::testing::Message() << std::hex << pattern << std::dec << " low light " << low_light);
            const int colors = pattern == rgb_pattern ? 3 : 4;
            make_scene(24, 16, pattern, colors, 65535);
            for (int r = 0; r < 24; r += 4) {
                for (int c = 0; c < 16; c += 4) set(r, c, 0);
            }
            options.low_light = low_light;
            run();
            for (int r = 4; r < 20; ++r) {
                for (int c = 4; c < 12; ++c) {
                    if (r % 4 != 2 && c % 4 != 2) continue;  // only these have no zero among their neighbours
                    const channels expected = colors == 3 ? channels{65535, 65535, 65535, 0}
                                                          : channels{65535, 65535, 65535, 65535};
                    EXPECT_EQ(result(r, c), expected) << "pixel " << r << "," << c;
                }
            }
        }
    }
}

TEST_F(Interpolation, LowLightOutsideRangeActsAsNearestLimit) {
    const std::array<std::int32_t, 2> cases[] = {
        {INT32_MIN, 0}, {-1, 0}, {7169, 7168}, {INT32_MAX, 7168}};
    for (const auto& [given, limit] : cases) {
        SCOPED_TRACE(given);
        make_scene(16, 16, cmyg_8row, 4);
        fill_noise(11);
        options.low_light = limit;
        run();
        const auto expected = snapshot();
        make_scene(16, 16, cmyg_8row, 4);
        fill_noise(11);
        options.low_light = given;
        run();
        EXPECT_EQ(snapshot(), expected);
    }
}

// Only each pixel's sample of its own colour is read: whatever the other
// channels hold, the picture is the same.
TEST_F(Interpolation, ResultDependsOnlyOnTheMeasuredSamples) {
    const std::array<std::uint32_t, 2> patterns[] = {{rgb_pattern, 3}, {cmyg_2row, 4}};
    for (const auto& [pattern, colors] : patterns) {
        SCOPED_TRACE(colors);
        make_scene(16, 16, pattern, static_cast<int>(colors));
        fill_noise(5);
        run();
        const auto clean = snapshot();
        make_scene(16, 16, pattern, static_cast<int>(colors));
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                for (int ch = 0; ch < 4; ++ch) at(job.image, r, c)[ch] = static_cast<std::uint16_t>(r * 977 + c * 31 + ch);
            }
        }
        fill_noise(5);
        run();
        for (int r = 4; r < 12; ++r) {
            for (int c = 4; c < 12; ++c) {
                for (std::size_t ch = 0; ch < colors; ++ch) {
                    const std::size_t i = (static_cast<std::size_t>(r) * 16 + static_cast<std::size_t>(c)) * 4 + ch;
                    ASSERT_EQ(at(job.image, r, c)[ch], clean[i]) << "pixel " << r << "," << c << " channel " << ch;
                }
            }
        }
    }
}

}  // namespace
}  // namespace rawvane
