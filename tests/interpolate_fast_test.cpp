// The banded, table-driven interpolation against the plain pixel-by-pixel one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "common/state.h"
#include "common/stored_rows.h"
#include "driver/pipeline.h"
#include "process/interpolate.h"
#include "support/mosaic_patterns.h"
#include "support/reference_interpolation.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using pattern_case = testing::mosaic_pattern;
const auto& patterns = testing::mosaic_patterns;

using sample_source = std::function<std::uint16_t(std::mt19937&, int row, int col)>;

struct scene_case {
    const char* name;
    sample_source sample;
};

const scene_case scenes[] = {
    {"any 16-bit value", [](std::mt19937& random, int, int) { return static_cast<std::uint16_t>(random()); }},
    {"14-bit samples", [](std::mt19937& random, int, int) { return static_cast<std::uint16_t>(random() & 0x3fff); }},
    // Largest products next to the smallest divisors.
    {"full scale or black",
     [](std::mt19937& random, int, int) { return static_cast<std::uint16_t>(random() & 1 ? 65535 : 0); }},
    // Sums that are whole multiples of their weight, where a division by multiplication could fall short.
    {"uniform field", [](std::mt19937&, int, int) { return std::uint16_t{12345}; }},
    {"tiny values", [](std::mt19937& random, int, int) { return static_cast<std::uint16_t>(random() % 4); }},
    {"stripes and spikes",
     [](std::mt19937& random, int row, int col) {
         if (random() % 17 == 0) return std::uint16_t{65535};
         return static_cast<std::uint16_t>((row % 3) * 5000 + (col % 5) * 700);
     }},
};

const std::int32_t low_lights[] = {0, 16, 7168, -3, 1000000};

class FastInterpolation : public testing::conversion_fixture {
protected:
    // A mosaic in `mosaic_`: each pixel's sample in its own channel, every other channel
    // holding rubbish that no stage may read.
    void make_scene(int height, int width, const pattern_case& pattern, const sample_source& sample,
                    std::uint32_t seed) {
        job.camera.height = height;
        job.camera.width = width;
        job.camera.cfa_pattern = pattern.pattern;
        job.camera.color_count = pattern.colors;
        std::mt19937 random(seed);
        mosaic_.assign(static_cast<std::size_t>(height) * static_cast<std::size_t>(width) * 4, 0);
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                std::uint16_t* p = &mosaic_[(static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)) * 4];
                for (int ch = 0; ch < 4; ++ch) p[ch] = static_cast<std::uint16_t>(random());
                p[job.camera.cfa_color(r, c)] = sample(random, r, c);
            }
        }
    }

    // The picture a conversion gives, by the reference or by one of the fast entry points.
    std::vector<std::uint16_t> reference() {
        use_buffers();
        testing::reference_interpolate(job);
        return picture_;
    }
    std::vector<std::uint16_t> in_place(std::int32_t black = 0) {
        use_buffers();
        EXPECT_TRUE(interpolate_in_place(job, black).is_ok());
        return picture_;
    }
    // The picture of a loader that stores the mosaic's rows, each band into a
    // zeroed image and interpolated as soon as it is stored.
    std::vector<std::uint16_t> after_store(std::int32_t black, const finished_rows* after) {
        picture_.assign(mosaic_.size(), 0);
        job.image = reinterpret_cast<pixel*>(picture_.data());
        interpolation_after_store follow(job, after);
        job.follow_up = &follow;
        const auto width = static_cast<std::size_t>(job.camera.width);
        store_rows_in_bands(job, black, [&](int row, pixel* out) {
            std::memcpy(out, mosaic_.data() + static_cast<std::size_t>(row) * width * 4, width * sizeof(pixel));
        });
        job.follow_up = nullptr;
        EXPECT_TRUE(follow.done());
        return picture_;
    }
    // The reference over the mosaic after the black level's own subtraction.
    std::vector<std::uint16_t> reference_less(std::int32_t black) {
        use_buffers();
        job.camera.black = black;
        subtract_black(job);
        testing::reference_interpolate(job);
        return picture_;
    }
    // The mosaic as a loader leaves it: the other channels 0.
    void clear_other_channels() {
        for (int r = 0; r < job.camera.height; ++r) {
            for (int c = 0; c < job.camera.width; ++c) {
                std::uint16_t* p = &mosaic_[(static_cast<std::size_t>(r) * static_cast<std::size_t>(job.camera.width) + static_cast<std::size_t>(c)) * 4];
                for (int ch = 0; ch < 4; ++ch) if (ch != job.camera.cfa_color(r, c)) p[ch] = 0;
            }
        }
    }
    const std::vector<std::uint16_t>& mosaic() const { return mosaic_; }

    // The baseline loops and the widest the processor has.
    void compare_all(const char* what) {
        SCOPED_TRACE(what);
        const auto expected = reference();
        for (const bool wide : {false, processor_has_avx2()}) {
            speed.wide_vectors = wide;
            ASSERT_EQ(in_place(), expected) << "in place, " << (wide ? "AVX2" : "baseline");
        }
    }

private:
    void use_buffers() {
        picture_ = mosaic_;
        job.image = reinterpret_cast<pixel*>(picture_.data());
    }

    std::vector<std::uint16_t> mosaic_, picture_;
};

TEST_F(FastInterpolation, MatchesReferenceForEveryPatternSceneAndLowLight) {
    speed.threads = 1;
    std::uint32_t seed = 1;
    for (const auto& pattern : patterns) {
        for (const auto& scene : scenes) {
            for (std::int32_t low_light : low_lights) {
                SCOPED_TRACE(::testing::Message() << std::hex << pattern.pattern << std::dec << ", " << scene.name
                                                << ", low light " << low_light);
                options.low_light = low_light;
                make_scene(27, 23, pattern, scene.sample, seed++);
                compare_all("27 x 23");
            }
        }
    }
}

TEST_F(FastInterpolation, MatchesReferenceForArbitraryPatterns) {
    // Mixes of estimates, straight and diagonal samples that no camera uses, so that the
    // neighbour plan meets every combination of colours a pattern can give.
    speed.threads = 1;
    std::mt19937 random(2024);
    for (int n = 0; n < 12; ++n) {
        const pattern_case pattern{static_cast<std::uint32_t>(random()), 4};
        SCOPED_TRACE(::testing::Message() << std::hex << pattern.pattern);
        make_scene(70, 70, pattern, scenes[4].sample, static_cast<std::uint32_t>(random()));
        compare_all("tiny values");
        make_scene(40, 40, pattern, scenes[0].sample, static_cast<std::uint32_t>(random()));
        compare_all("any 16-bit value");
    }
}

TEST_F(FastInterpolation, MatchesReferenceAtEverySmallSize) {
    // Odd and even widths, the smallest images with an interior, and those just too small.
    speed.threads = 1;
    for (int height : {1, 8, 9, 10, 11, 12}) {
        for (int width : {1, 8, 9, 10, 11, 12, 13}) {
            for (const auto& pattern : {patterns[0], patterns[5]}) {
                SCOPED_TRACE(::testing::Message() << height << " x " << width << " pattern " << std::hex << pattern.pattern);
                make_scene(height, width, pattern, scenes[0].sample, static_cast<std::uint32_t>(height * 31 + width));
                compare_all("small");
            }
        }
    }
}

TEST_F(FastInterpolation, MatchesReferenceOnRowsLongerThanOneWorkingSpan) {
    // Rows are worked through a few hundred pixels at a time; these rows take several spans
    // and end part-way through one.
    speed.threads = 1;
    for (int width : {520, 1031, 1544}) {
        for (const auto& pattern : patterns) {
            SCOPED_TRACE(::testing::Message() << width << " wide, pattern " << std::hex << pattern.pattern);
            make_scene(13, width, pattern, scenes[0].sample, static_cast<std::uint32_t>(width));
            compare_all("wide");
        }
    }
}

TEST_F(FastInterpolation, AnyThreadCountGivesTheSamePicture) {
    // Tall enough that 7 threads get 7 bands, so every band boundary is crossed.
    for (const auto& pattern : {patterns[0], patterns[5], patterns[7]}) {
        make_scene(141, 30, pattern, scenes[0].sample, 99);
        speed.threads = 1;
        const auto expected = reference();
        for (const int threads : {1, 2, 3, 7}) {
            SCOPED_TRACE(::testing::Message() << std::hex << pattern.pattern << std::dec << ", " << threads << " threads");
            speed.threads = threads;
            ASSERT_EQ(in_place(), expected) << "in place";
        }
    }
}

// Each band interpolated as soon as a loader has stored it gives the picture of
// interpolating the whole image afterwards, for any split into bands, with the
// black level taken off only where the options ask for it; every interior row
// is handed on once, the border's never.
TEST_F(FastInterpolation, InterpolatingEachBandAsItIsStoredIsInterpolatingAfterwards) {
    for (const auto& pattern : {patterns[0], patterns[5], patterns[7]}) {
        for (const int threads : {2, 3, 7}) {
            for (std::int32_t black : {0, 400}) {
                for (std::int32_t thermal : {1, 0}) {
                    SCOPED_TRACE(::testing::Message() << std::hex << pattern.pattern << std::dec << ", " << threads
                                                    << " threads, black " << black << ", thermal " << thermal);
                    speed.threads = threads;
                    options.thermal_comp = thermal;
                    make_scene(141, 30, pattern, scenes[1].sample, static_cast<std::uint32_t>(black + thermal));
                    const auto expected = in_place(thermal ? black : 0);
                    std::vector<std::vector<int>> handed;
                    const finished_rows after{
                        [&](int pieces) { handed.assign(static_cast<std::size_t>(pieces), std::vector<int>(141)); },
                        [&](int piece, int row) { ++handed[static_cast<std::size_t>(piece)][static_cast<std::size_t>(row)]; }};
                    ASSERT_EQ(after_store(black, &after), expected);
                    for (int row = 0; row < job.camera.height; ++row) {
                        int times = 0;
                        for (const auto& piece : handed) times += piece[static_cast<std::size_t>(row)];
                        ASSERT_EQ(times, row >= 4 && row < job.camera.height - 4 ? 1 : 0) << "row " << row;
                    }
                }
            }
        }
    }
}

// Interpolation that takes the black level off as it reads gives, in every pixel
// written out, the picture of subtracting it first and interpolating after;
// the border it leaves keeps the samples as loaded.
TEST_F(FastInterpolation, SubtractingTheBlackLevelWhileReadingIsSubtractingItFirst) {
    for (const int threads : {1, 3}) {
        speed.threads = threads;
        for (const auto& pattern : patterns) {
            for (std::int32_t black : {1, 400, 12345, 70000}) {
                SCOPED_TRACE(::testing::Message() << std::hex << pattern.pattern << std::dec << ", black " << black
                                                << ", " << threads << " threads");
                make_scene(41, 26, pattern, scenes[1].sample, static_cast<std::uint32_t>(black));
                clear_other_channels();
                const auto expected = reference_less(black);
                const auto got = in_place(black);
                for (int r = 0; r < job.camera.height; ++r) {
                    for (int c = 0; c < job.camera.width; ++c) {
                        const bool border = r < 4 || c < 4 || r >= job.camera.height - 4 || c >= job.camera.width - 4;
                        const std::size_t at = (static_cast<std::size_t>(r) * static_cast<std::size_t>(job.camera.width) + static_cast<std::size_t>(c)) * 4;
                        for (int ch = 0; ch < 4; ++ch)
                            ASSERT_EQ(got[at + ch], border ? mosaic()[at + ch] : expected[at + ch])
                                << "row " << r << " column " << c << " channel " << ch;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace rawvane
