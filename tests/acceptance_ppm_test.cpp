// 24-bit PPM pictures of whole conversions, byte for byte: the white level
// taken from the brightest percent of the picture, the gamma curve, the
// brightness and the black-and-white quarter steps, worked out on this side
// from the channel values the scene must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/acceptance_cameras.h"
#include "support/cli.h"

namespace rawvane {
namespace {

using testing::reference_rgb;
using testing::run_rawvane;
using testing::temp_dir;

struct reference_ppm {
    int white = 0;
    std::string bytes;
};

int truncated_at_most(double value, int top) {
    if (!(value > 0)) return 0;
    return value >= top ? top : static_cast<int>(value);
}

reference_ppm make_reference_ppm(int width, int height, const std::vector<reference_rgb>& pixels, double gamma,
                                 double brightness, bool black_and_white) {
    std::vector<long> histogram(4096);
    for (const auto& p : pixels) ++histogram[truncated_at_most(std::sqrt(p.magnitude_sq), 4095 * 64) / 64];
    const long threshold = static_cast<long>(static_cast<double>(width * height) * 0.01);
    long brighter = 0;
    int white_bin = -1;
    for (int bin = 4095; bin >= 0 && white_bin < 0; --bin) {
        brighter += histogram[static_cast<std::size_t>(bin)];
        if (brighter > threshold) white_bin = bin;
    }
    reference_ppm ppm;
    ppm.white = white_bin * 64 + 63 >= 513 ? white_bin * 64 + 63 : 512;
    const double white = ppm.white;
    ppm.bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (const auto& p : pixels) {
        const double term = p.magnitude_sq == 0 ? 0 : std::pow(p.magnitude_sq / (white * white), (gamma - 1) * 0.5);
        const double scale = term * brightness * 442 / white;
        if (black_and_white) {
            const int level = truncated_at_most(std::sqrt(p.magnitude_sq / 3) * scale * 4, 1020);
            const int grey = level / 4;
            ppm.bytes += static_cast<char>(grey + (level & 1));
            ppm.bytes += static_cast<char>(grey);
            ppm.bytes += static_cast<char>(grey + ((level >> 1) & 1));
        } else {
            for (double channel : {p.r, p.g, p.b}) ppm.bytes += static_cast<char>(truncated_at_most(channel * scale, 255));
        }
    }
    return ppm;
}

// Picture pixels of a conversion without interpolation: each image pixel holds its sample in its mosaic colour only.
std::vector<reference_rgb> uninterpolated_picture(const testing::acceptance_camera& camera,
                                                  const std::vector<std::uint16_t>& values,
                                                  const testing::colour_setup& setup) {
    std::vector<reference_rgb> pixels;
    for (int r = 4; r < camera.height - 4; ++r) {
        for (int c = 4; c < camera.width - 4; ++c) {
            std::array<std::uint16_t, 4> pixel{};
            pixel[testing::mosaic_colour(camera.cfa_pattern, r, c)] =
                values[static_cast<std::size_t>(r) * static_cast<std::size_t>(camera.width) + static_cast<std::size_t>(c)];
            pixels.push_back(testing::convert_pixel(setup, pixel));
        }
    }
    return pixels;
}

const testing::acceptance_camera& d1() { return testing::acceptance_camera_named("NikonD1"); }

// The D1 picture has 2004 x 1316 = 2637264 pixels, so its brightest percent is
// the brightest 26372: one pixel more than that decides the white level.
constexpr int picture_percent = 26372;

// A dark D1 scene (12-bit samples of 10, magnitude 40) with `count` bright
// green picture pixels of sample `bright`, the first ones in reading order.
std::function<int(int, int)> bright_greens(int count, int bright) {
    return [count, bright](int r, int c) {
        const bool inside = r >= 4 && r < 1320 && c >= 4 && c < 2008;
        // Green sits where the row and column parities differ.
        const bool green = (r + c) % 2 == 1;
        const long before = static_cast<long>(r - 4) * 1002 + (c - 4) / 2;  // greens earlier in the picture
        return inside && green && before < count ? bright : 10;
    };
}

struct ppm_case {
    const char* name;
    std::function<int(int, int)> scene;
    std::vector<std::string> args;
    double gamma;
    double brightness;
    bool black_and_white;
    int white;  // the white level the scene must give
};

void PrintTo(const ppm_case& c, std::ostream* out) { *out << c.name; }

class PpmPicture : public ::testing::TestWithParam<ppm_case> {};

TEST_P(PpmPicture, IsTheScenesPictureByteForByte) {
    const auto& c = GetParam();
    const auto file = testing::nikon_d1_scene_file(c.scene);
    temp_dir dir;
    testing::write_file(dir / "d1.nef", file.bytes);
    std::vector<std::string> args = testing::nikon_d1_unit_multipliers();
    args.insert(args.end(), {"-s", "-1"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("d1.nef");
    ASSERT_EQ(run_rawvane(args, dir.path()).status, 0);

    const auto expected = make_reference_ppm(2004, 1316, uninterpolated_picture(d1(), file.values, {}), c.gamma,
                                             c.brightness, c.black_and_white);
    EXPECT_EQ(expected.white, c.white);
    const std::string actual = testing::read_file(dir / "d1.ppm");
    ASSERT_EQ(actual.size(), expected.bytes.size());
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.bytes.begin());
    EXPECT_TRUE(mismatch.first == actual.end()) << "first difference at byte " << mismatch.first - actual.begin();
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, PpmPicture,
    ::testing::Values(
        ppm_case{"AllBelow64GiveWhite512", [](int, int) { return 10; }, {}, 0.8, 1, false, 512},
        ppm_case{"AllBelow64LinearGamma", [](int, int) { return 10; }, {"-g", "1"}, 1, 1, false, 512},
        ppm_case{"BlackStaysBlackAtAnyGamma", [](int r, int) { return r % 3 == 0 ? 0 : 700; }, {"-g", "0.45"}, 0.45, 1,
                 false, 2815},
        // 6400 lies in bin 100: one pixel more than the percent there makes the white level 6463.
        ppm_case{"BrightestPercentPlusOne", bright_greens(picture_percent + 1, 1600), {}, 0.8, 1, false, 6463},
        // Exactly the percent is not more than it: the search goes on down to the dark pixels.
        ppm_case{"BrightestExactlyThePercent", bright_greens(picture_percent, 1600), {"-g", "1"}, 1, 1, false, 512},
        ppm_case{"WhiteBinEight", bright_greens(picture_percent + 1, 130), {"-b", "1.5"}, 0.8, 1.5, false, 575},
        ppm_case{"WhiteBinSeven", bright_greens(picture_percent + 1, 125), {}, 0.8, 1, false, 512},
        ppm_case{"BlackAndWhite", bright_greens(picture_percent + 1, 1600), {"-bw"}, 0.8, 1, true, 6463},
        ppm_case{"BlackAndWhiteBrightAndSteep",
                 [](int r, int c) { return (r * 7 + c * 13) % 4096; }, {"-bw", "-g", "1.3", "-b", "2.5"}, 1.3, 2.5,
                 true, 16255}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A flat scene through the whole pipeline: interpolation keeps it flat, so
// every picture pixel is neutral and lies in the white bin itself.
TEST(PpmPicture, FlatSceneIsNeutralInBothModes) {
    const auto file = testing::nikon_d1_scene_file([](int, int) { return 2000; });
    temp_dir dir;
    testing::write_file(dir / "flat.nef", file.bytes);
    for (bool black_and_white : {false, true}) {
        std::vector<std::string> args = testing::nikon_d1_unit_multipliers();
        if (black_and_white) args.push_back("-bw");
        args.push_back("flat.nef");
        ASSERT_EQ(run_rawvane(args, dir.path()).status, 0);
        const reference_rgb neutral{8000, 8000, 8000, 3 * 8000.0 * 8000.0};
        const auto expected = make_reference_ppm(2004, 1316, std::vector<reference_rgb>(2004 * 1316, neutral), 0.8, 1,
                                                 black_and_white);
        EXPECT_EQ(expected.white, 13887);
        EXPECT_TRUE(testing::read_file(dir / "flat.ppm") == expected.bytes) << "black and white: " << black_and_white;
    }
}

// Four colours with a strong red scaling: more than a percent of the picture
// has a magnitude beyond the last bin's start, so the white level is the top one.
TEST(PpmPicture, MagnitudesBeyondTheLastBinGiveTheTopWhiteLevel) {
    const auto& camera = testing::acceptance_camera_named("PowerShot600");
    const auto file = testing::make_camera_scene_file(camera);
    temp_dir dir;
    testing::write_file(dir / "shot.crw", file.bytes);
    ASSERT_EQ(run_rawvane({"-s", "-1", "-r", "10", "shot.crw"}, dir.path()).status, 0);
    const auto expected = make_reference_ppm(
        camera.width - 8, camera.height - 8,
        uninterpolated_picture(camera, file.values, testing::colour_setup_for(camera, 10, 1)), 0.8, 1, false);
    EXPECT_EQ(expected.white, 262143);
    EXPECT_TRUE(testing::read_file(dir / "shot.ppm") == expected.bytes);
}

}  // namespace
}  // namespace rawvane
