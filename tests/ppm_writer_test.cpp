#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "driver/pipeline.h"
#include "output/white_level.h"
#include "output/writers.h"
#include "process/interpolate.h"
#include "support/cli.h"
#include "support/writer_picture.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using WhiteLevelCounting = testing::conversion_fixture;
using PpmGrey = testing::conversion_fixture;
using PpmFile = testing::conversion_fixture;
using PpmWriter = testing::conversion_fixture;

using testing::write_to_memory;
using testing::writer_picture;

constexpr double infinity = std::numeric_limits<double>::infinity();

// The pixel bytes of a PPM file, after checking that it starts with `header`.
std::vector<std::uint8_t> pixel_bytes(const std::vector<std::uint8_t>& file, const std::string& header) {
    const auto data = file.begin() + static_cast<std::ptrdiff_t>(std::min(header.size(), file.size()));
    EXPECT_EQ(std::string(file.begin(), data), header);
    return std::vector<std::uint8_t>(data, file.end());
}

// ---- white level -------------------------------------------------------------

struct bright_group {
    int count;
    std::uint16_t red;
};

struct white_case {
    const char* name;
    int width;
    int height;
    std::uint16_t background_red;
    std::vector<bright_group> groups;  // placed in row-major order from the top left
    double red_multiplier;
    std::int32_t white;
};

class WhiteLevel : public testing::conversion_fixture_with_param<white_case> {};

TEST_P(WhiteLevel, FromTheBrightestPercent) {
    const auto& c = GetParam();
    writer_picture picture(job, c.width, c.height);
    job.camera.color_mul[0] = c.red_multiplier;
    picture.fill(c.background_red, 0, 0);
    int placed = 0;
    for (const auto& group : c.groups) {
        for (int i = 0; i < group.count; ++i, ++placed)
            picture.set(placed % c.width, placed / c.width, group.red, 0, 0);
    }
    EXPECT_EQ(measure_white_level(job), c.white);
}

// A 100 x 100 picture has 1 % = 100 pixels, a 10 x 10 one 1 pixel: the white
// bin is the first, from the top, at which strictly more lie at or above.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteLevel,
    ::testing::Values(white_case{"AllBelow64GiveTheFloorNot63", 100, 100, 63, {}, 1.0, 512},
                      white_case{"OneMoreThanOnePercentInBin100", 100, 100, 0, {{101, 6400}}, 1.0, 6463},
                      white_case{"TopOfBin100", 100, 100, 0, {{101, 6463}}, 1.0, 6463},
                      white_case{"BottomOfBin101", 100, 100, 0, {{101, 6464}}, 1.0, 6527},
                      white_case{"ExactlyOnePercentIsNotMore", 100, 100, 0, {{100, 6400}}, 1.0, 512},
                      white_case{"CountsAddUpAcrossBins", 10, 10, 0, {{1, 12800}, {1, 6400}}, 1.0, 6463},
                      white_case{"Bin8", 10, 10, 0, {{2, 512}}, 1.0, 575},
                      white_case{"Bin7GivesTheFloor", 10, 10, 0, {{2, 511}}, 1.0, 512},
                      white_case{"JustBelowTheLastBin", 10, 10, 0, {{2, 65504}}, 4.0, 262079},
                      white_case{"StartOfTheLastBin", 10, 10, 0, {{2, 65520}}, 4.0, 262143},
                      white_case{"InfiniteMagnitudeInTheLastBin", 10, 10, 0, {{2, 65535}}, 1e200, 262143},
                      white_case{"NaNMagnitudeInTheFirstBin", 10, 10, 0, {}, infinity, 512}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Rows handed over in pieces, in any order, give the counts of the whole picture.
// Each of the 100 rows of 100 pixels has a bin of its own; the top row is the
// brightest and holds exactly 1 %, which is not more, and the bottom row comes
// next, so the white level is the bottom row's: a row missed at either end, or
// one of the border counted in its place, moves it.
TEST_F(WhiteLevelCounting, RowsHandedOverInPiecesCountAsThePicture) {
    constexpr int size = 100;
    writer_picture picture(job, size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) picture.set(x, y, static_cast<std::uint16_t>(128 * (y == 0 ? size : y)), 0, 0);
    const std::int32_t by_pass = measure_white_level(job);
    EXPECT_EQ(by_pass, 128 * 99 + 63);

    // Picture rows in pieces, counted in any order and added up afterwards.
    const int pieces[][2] = {{56, 100}, {0, 26}, {26, 56}};
    magnitude_counts counts[3] = {};
    for (int piece = 0; piece < 3; ++piece)
        for (int y = pieces[piece][1] - 1; y >= pieces[piece][0]; --y) count_picture_row(job, y, counts[piece]);
    magnitude_counts total{};
    for (const auto& piece : counts) add_counts(total, piece);
    EXPECT_EQ(white_level_of(job, total), by_pass);
}

// Counted while interpolation finishes the rows, for the 24-bit writer, the
// white level is the one its own pass over the picture finds, on one thread and
// on several. The picture grows brighter towards the bottom, so that every row
// counts: a row counted twice or not at all moves the white level. Without
// interpolation nothing is counted, and the writer makes its own pass.
TEST_F(WhiteLevelCounting, WhileInterpolatingAsInItsOwnPass) {
    constexpr int width = 90;
    constexpr int height = 70;
    writer_picture picture(job, width, height);
    job.camera.cfa_pattern = 0x94949494;
    const auto paint = [&](int brightest) {
        for (int y = -4; y < height + 4; ++y) {
            for (int x = -4; x < width + 4; ++x) {
                const auto level = static_cast<std::uint16_t>(brightest * (y + 5) / (height + 8) + (x * 37 + y * 11) % 50);
                picture.set(x, y, level, level, level);
            }
        }
    };
    options.writer = write_ppm;
    for (const int threads : {1, 3}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        speed.threads = threads;
        paint(30000);
        EXPECT_TRUE(interpolate_in_place(job, 0).is_ok());
        const std::int32_t by_pass = measure_white_level(job);
        EXPECT_GT(by_pass, 512);

        paint(30000);
        job.white_level.reset();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(prepare_image(job).is_ok());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(job.white_level, by_pass);

        options.interp_mode = -1;
        job.white_level.reset();
        EXPECT_TRUE(prepare_image(job).is_ok());
        EXPECT_FALSE(job.white_level.has_value());
        options.interp_mode = 0;
    }
}

// ---- bytes of one pixel ------------------------------------------------------

struct pixel_case {
    const char* name;
    std::uint16_t r, g, b;
    double gamma;
    double brightness;
    double red_multiplier;
    std::uint8_t colour[3];
    std::uint8_t grey[3];
};

class PpmPixel : public testing::conversion_fixture_with_param<pixel_case> {};

// One pixel among 99 black ones: the white level stays at 512 and every
// other byte must be 0.
TEST_P(PpmPixel, ColourAndGreyBytes) {
    const auto& c = GetParam();
    constexpr int x = 3, y = 2, size = 10;
    for (int grey = 0; grey < 2; ++grey) {
        SCOPED_TRACE(grey ? "black and white" : "colour");
        writer_picture picture(job, size, size);
        options.gamma = c.gamma;
        options.brightness = c.brightness;
        options.black_and_white = grey;
        job.camera.color_mul[0] = c.red_multiplier;
        picture.set(x, y, c.r, c.g, c.b);
        std::vector<std::uint8_t> expected(3 * size * size, 0);
        const std::uint8_t* bytes = grey ? c.grey : c.colour;
        std::copy(bytes, bytes + 3, expected.begin() + 3 * (y * size + x));
        EXPECT_EQ(pixel_bytes(write_to_memory(job, write_ppm), "P6\n10 10\n255\n"), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PpmPixel,
    ::testing::Values(
        pixel_case{"GammaOneIsLinear", 100, 200, 400, 1.0, 1.0, 1.0, {86, 172, 255}, {229, 228, 228}},
        pixel_case{"DefaultGammaLiftsDarkPixels", 256, 100, 0, 0.8, 1.0, 1.0, {250, 97, 0}, {155, 155, 155}},
        pixel_case{"GammaTwoDarkens", 256, 100, 0, 2.0, 1.0, 1.0, {118, 46, 0}, {73, 73, 74}},
        pixel_case{"BrightnessMultiplies", 100, 0, 0, 1.0, 2.0, 1.0, {172, 0, 0}, {99, 99, 100}},
        pixel_case{"BlackAtDefaultGamma", 0, 0, 0, 0.8, 1.0, 1.0, {0, 0, 0}, {0, 0, 0}},
        pixel_case{"BlackAtGammaTwo", 0, 0, 0, 2.0, 1.0, 1.0, {0, 0, 0}, {0, 0, 0}},
        pixel_case{"NegativeBrightnessGivesZero", 100, 200, 400, 0.8, -1.0, 1.0, {0, 0, 0}, {0, 0, 0}},
        pixel_case{"NegativeInfiniteBrightness", 100, 200, 400, 0.8, -infinity, 1.0, {0, 0, 0}, {0, 0, 0}},
        pixel_case{"NegativeRedMultiplier", 100, 0, 0, 1.0, 1.0, -1.0, {0, 0, 0}, {50, 49, 50}},
        pixel_case{"HugeBrightnessSaturates", 100, 0, 1, 0.8, 1e300, 1.0, {255, 0, 255}, {255, 255, 255}},
        // A zero channel times an infinite scale is NaN, which must come out as 0.
        pixel_case{"InfiniteBrightness", 100, 0, 0, 0.8, infinity, 1.0, {255, 0, 0}, {255, 255, 255}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// ---- black-and-white quarter steps -----------------------------------------

struct grey_case {
    std::uint16_t level;
    std::uint8_t bytes[3];
};

TEST_F(PpmGrey, QuarterStepsRaiseRedThenBlue) {
    const grey_case cases[] = {
        {1, {1, 0, 0}},          {2, {0, 0, 1}},          {3, {1, 0, 1}},          {4, {1, 1, 1}},
        {1019, {255, 254, 255}}, {1020, {255, 255, 255}}, {5000, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        writer_picture picture(job, 10, 10);
        options.black_and_white = 1;
        options.gamma = 1.0;
        // Makes sqrt(M / 3) x scale x 4 a hair above the channel value of a neutral pixel.
        options.brightness = 512.0 / (442 * 4) * (1 + 1e-9);
        picture.set(0, 0, c.level, c.level, c.level);
        const auto bytes = pixel_bytes(write_to_memory(job, write_ppm), "P6\n10 10\n255\n");
        ASSERT_EQ(bytes.size(), 300u);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3),
                  std::vector<std::uint8_t>(c.bytes, c.bytes + 3));
    }
}

// ---- whole files -------------------------------------------------------------

TEST_F(PpmFile, NeutralPixelAtTheWhiteLevelIsFullWhite) {
    for (int grey = 0; grey < 2; ++grey) {
        SCOPED_TRACE(grey ? "black and white" : "colour");
        writer_picture picture(job, 10, 10);
        options.black_and_white = grey;
        // Magnitude 6527 = the top of bin 101, which then is the white bin.
        for (double& m : job.camera.color_mul) m = 6527 / std::sqrt(3.0) / 1000;
        picture.fill(1000, 1000, 1000);
        EXPECT_EQ(pixel_bytes(write_to_memory(job, write_ppm), "P6\n10 10\n255\n"),
                  std::vector<std::uint8_t>(300, 255));
    }
}

TEST_F(PpmFile, FullSizeHeaderAndLength) {
    writer_picture picture(job, 1544, 1016);
    EXPECT_EQ(pixel_bytes(write_to_memory(job, write_ppm), "P6\n1544 1016\n255\n").size(), 1544u * 1016u * 3u);
}

// Independent readers must see the picture's size, rows top first and each
// pixel's bytes where they belong.
TEST_F(PpmFile, ReadBackByNetpbmAndPil) {
    writer_picture picture(job, 3, 2);
    options.gamma = 1.0;
    options.brightness = 512.0 / 442 * (1 + 1e-9);  // output byte = channel value
    std::ostringstream expected;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const int r = 1 + 10 * x + 100 * y;
            picture.set(x, y, static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(r + 3),
                        static_cast<std::uint16_t>(r + 6));
            expected << ' ' << r << ' ' << r + 3 << ' ' << r + 6;
        }
    }
    testing::temp_dir dir;
    const auto path = (dir / "picture.ppm").string();
    const auto file = write_to_memory(job, write_ppm);
    testing::write_file(path, file);

    const auto pamfile = testing::run_command("pamfile '" + path + "'");
    EXPECT_EQ(pamfile.status, 0);
    EXPECT_NE(pamfile.out.find("PPM raw, 3 by 2  maxval 255"), std::string::npos) << pamfile.out;

    const auto pil = testing::run_command(
        "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "print(im.format, im.mode, *im.size, end=\"\"); print(\"\", *[v for p in im.getdata() for v in p])' "
        "'" +
        path + "'");
    EXPECT_EQ(pil.status, 0);
    EXPECT_EQ(pil.out, "PPM RGB 3 2" + expected.str() + "\n");
}

// The writer's vector loops (scales, colour and grey levels) and the white
// level's bins give the same bytes built for AVX2 as for the baseline, over
// spans that end inside the picture's rows and at their ends.
TEST_F(PpmWriter, VectorLoopsWriteTheSameBytesOnAndOff) {
    constexpr int width = 300;
    constexpr int height = 12;
    writer_picture picture(job, width, height);
    std::uint32_t state = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto next = [&] { return static_cast<std::uint16_t>((state = state * 1664525u + 1013904223u) >> 17); };
            picture.set(x, y, next(), next(), next());
        }
    }
    job.white_level.reset();
    for (const int black_and_white : {0, 1}) {
        options.black_and_white = black_and_white;
        speed.wide_vectors = false;
        const auto baseline = write_to_memory(job, write_ppm);
        const std::int32_t baseline_white = measure_white_level(job);
        speed.wide_vectors = processor_has_avx2();
        if (!speed.wide_vectors) GTEST_SKIP() << "the processor has no AVX2";
        EXPECT_EQ(write_to_memory(job, write_ppm), baseline) << "black and white " << black_and_white;
        EXPECT_EQ(measure_white_level(job), baseline_white);
    }
}

}  // namespace
}  // namespace rawvane
