// Whole conversions of every camera into the 48-bit formats, checked sample by
// sample against what the scene in the file must turn into: the loader's
// placement on the sensor, the mosaic, the camera's multipliers and clip
// level, the four-colour matrix, the user's scaling and brightness, and the
// picture layout of each format.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/acceptance_cameras.h"
#include "support/cli.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using testing::acceptance_camera;
using testing::run_rawvane;
using testing::temp_dir;

const testing::camera_scene_file& scene_file(const acceptance_camera& camera) {
    static std::map<std::string, testing::camera_scene_file> files;
    auto found = files.find(camera.name);
    if (found == files.end()) found = files.emplace(camera.name, testing::make_camera_scene_file(camera)).first;
    return found->second;
}

// The picture (the image without its 4-pixel border) as red, green, blue per pixel, row by row.
std::vector<std::uint16_t> expected_deep_picture(const acceptance_camera& camera, const std::vector<std::uint16_t>& values,
                                                 const testing::colour_setup& setup, double brightness) {
    std::vector<std::uint16_t> samples;
    samples.reserve(3 * static_cast<std::size_t>(camera.width - 8) * static_cast<std::size_t>(camera.height - 8));
    for (int r = 4; r < camera.height - 4; ++r) {
        for (int c = 4; c < camera.width - 4; ++c) {
            std::array<std::uint16_t, 4> pixel{};
            pixel[testing::mosaic_colour(camera.cfa_pattern, r, c)] =
                values[static_cast<std::size_t>(r) * static_cast<std::size_t>(camera.width) + static_cast<std::size_t>(c)];
            const auto rgb = testing::convert_pixel(setup, pixel);
            for (double channel : {rgb.r, rgb.g, rgb.b}) samples.push_back(testing::deep_sample(channel, brightness));
        }
    }
    return samples;
}

// First differing sample, for a readable failure instead of millions of lines.
void expect_same_samples(const std::vector<std::uint16_t>& actual, const std::vector<std::uint16_t>& expected,
                         int width) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            const std::size_t pixel = i / 3;
            ADD_FAILURE() << "picture pixel (" << pixel / static_cast<std::size_t>(width) << ", "
                          << pixel % static_cast<std::size_t>(width) << ") channel " << i % 3 << ": " << actual[i]
                          << " instead of " << expected[i];
            return;
        }
    }
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    const std::string text = testing::read_file(path);
    return {text.begin(), text.end()};
}

// Converts the camera's scene without interpolation into the given format; returns the output.
std::vector<std::uint8_t> convert(const acceptance_camera& camera, std::vector<std::string> args,
                                  const std::string& extension) {
    temp_dir dir;
    testing::write_file(dir / "shot.raw", scene_file(camera).bytes);
    args.insert(args.begin(), {"-s", "-1"});
    args.push_back("shot.raw");
    const auto result = run_rawvane(args, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, std::string("Loading ") + camera.model + " image from shot.raw...\nWriting data to shot" +
                              extension + "...\n");
    return file_bytes(dir / ("shot" + extension));
}

class DeepPicture : public ::testing::TestWithParam<acceptance_camera> {};

TEST_P(DeepPicture, PsdHoldsEachSampleConvertedWithTheCamerasOwnValues) {
    const auto& camera = GetParam();
    const auto psd = convert(camera, {"-3"}, ".psd");
    const auto picture = testing::read_psd(psd);
    ASSERT_TRUE(picture) << "not a 16-bit RGB Photoshop file of the right size";
    EXPECT_EQ(picture->width, camera.width - 8);
    EXPECT_EQ(picture->height, camera.height - 8);
    expect_same_samples(picture->samples,
                        expected_deep_picture(camera, scene_file(camera).values, testing::colour_setup_for(camera), 1),
                        camera.width - 8);
}

INSTANTIATE_TEST_SUITE_P(Cameras, DeepPicture, ::testing::ValuesIn(testing::acceptance_cameras()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

struct container_case {
    const char* name;
    const char* camera;
    testing::scene_options options;
};

void PrintTo(const container_case& c, std::ostream* out) { *out << c.name; }

class ContainerVariant : public ::testing::TestWithParam<container_case> {};

// The numbers of "MM" files are read in their order, and the uncompressed
// Canon cameras take their rows from wherever the header says the heap starts.
TEST_P(ContainerVariant, GivesTheSamePicture) {
    const auto& c = GetParam();
    const auto& camera = testing::acceptance_camera_named(c.camera);
    const auto file = testing::make_camera_scene_file(camera, c.options);
    temp_dir dir;
    testing::write_file(dir / "shot.raw", file.bytes);
    const auto result = run_rawvane({"-s", "-1", "-3", "shot.raw"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const auto picture = testing::read_psd(file_bytes(dir / "shot.psd"));
    ASSERT_TRUE(picture) << result.err;
    expect_same_samples(picture->samples, expected_deep_picture(camera, file.values, testing::colour_setup_for(camera), 1),
                        camera.width - 8);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ContainerVariant,
    ::testing::Values(container_case{"BigEndianPowerShot600", "PowerShot600", {0, false, true, 26}},
                      container_case{"LongHeaderPowerShot600", "PowerShot600", {0, false, false, 40}},
                      container_case{"LongHeaderBigEndianA50", "PowerShotA50", {0, false, true, 34}},
                      container_case{"BigEndianG2", "PowerShotG2", {0, false, true, 26}},
                      container_case{"BigEndianEosD60", "EOSD60", {0, false, true, 26}},
                      container_case{"BigEndianNikonD1", "NikonD1", {0, false, true, 26}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct adjustment_case {
    const char* name;
    const char* camera;
    std::vector<std::string> args;
    double red_scaling;
    double blue_scaling;
    double brightness;
};

void PrintTo(const adjustment_case& c, std::ostream* out) { *out << c.name; }

class UserAdjustment : public ::testing::TestWithParam<adjustment_case> {};

TEST_P(UserAdjustment, ScalesTheCamerasMultipliersAndTheOutput) {
    const auto& c = GetParam();
    const auto& camera = testing::acceptance_camera_named(c.camera);
    auto args = c.args;
    args.push_back("-3");
    const auto picture = testing::read_psd(convert(camera, args, ".psd"));
    ASSERT_TRUE(picture);
    expect_same_samples(picture->samples,
                        expected_deep_picture(camera, scene_file(camera).values,
                                              testing::colour_setup_for(camera, c.red_scaling, c.blue_scaling),
                                              c.brightness),
                        camera.width - 8);
}

INSTANTIATE_TEST_SUITE_P(
    Options, UserAdjustment,
    ::testing::Values(
        // Four colours: the scaling multiplies the matrix's red and blue rows.
        adjustment_case{"RedAndBlueScaling", "PowerShot600", {"-r", "0.5", "-l", "2"}, 0.5, 2, 1},
        adjustment_case{"Indoor", "PowerShotA5", {"-indoor"}, 0.7, 1, 1},
        // A later option overrides an earlier one that sets the same field.
        adjustment_case{"IndoorOverridesRed", "NikonD1X", {"-r", "1.2", "-inside", "-l", "0.5"}, 0.7, 0.5, 1},
        // Clipped blue: 16384 x 4 is one more than a 16-bit sample holds.
        adjustment_case{"BrightnessReachesTheTop", "NikonD1", {"-b", "4"}, 1, 1, 4},
        // The D60 clips at 16000: x 4 stays below the top.
        adjustment_case{"BrightnessOfTheD60Clip", "EOSD60", {"-b", "4"}, 1, 1, 4},
        adjustment_case{"FractionalBrightness", "PowerShotG1", {"-b", "0.37"}, 1, 1, 0.37}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The reference conversion is only as good as its matrix: with unit
// multipliers it must be the published one.
TEST(ReferenceMatrix, IsThePublishedOne) {
    const double published[3][4] = {{-2.400719, 3.539540, -2.515721, 3.421035},
                                    {4.013642, -1.710916, 0.690795, 0.417247},
                                    {-2.345669, 3.385090, 3.521597, -2.249256}};
    const auto matrix = testing::cmyg_reference({1, 1, 1});
    for (int o = 0; o < 3; ++o)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(matrix[o][k], published[o][k], 5e-7) << o << "," << k;
}

std::uint32_t big_endian_u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

TEST(PngPicture, HoldsTheSamplesUncompressedBehindTheHeaderAsSet) {
    const auto& camera = testing::acceptance_camera_named("PowerShotPro70");
    const auto png = convert(camera, {"-4"}, ".png");
    ASSERT_GT(png.size(), 45u);
    const std::vector<std::uint8_t> signature_and_header = {
        0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',  // signature
        0, 0, 0, 13, 'I', 'H', 'D', 'R',               // the header chunk comes first
        0, 0, 0x06, 0x08,                              // width 1544
        0, 0, 0x03, 0xF8,                              // height 1016
        16, 2, 0, 0, 0};                               // 16 bits, RGB, default methods, not interlaced
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 29), signature_and_header);

    // The first image data chunk: a zlib stream at level 0 (no compression),
    // whose first deflate block is stored.
    std::size_t at = 8;
    while (at + 8 <= png.size() && std::string(png.begin() + at + 4, png.begin() + at + 8) != "IDAT")
        at += 12 + big_endian_u32(png, at);
    ASSERT_LT(at + 11, png.size()) << "no image data";
    EXPECT_EQ(png[at + 8], 0x78);
    EXPECT_EQ(png[at + 9], 0x01) << "zlib header of another compression level";
    EXPECT_EQ(png[at + 10] & 0x06, 0) << "first deflate block is not stored";

    const auto picture = testing::read_png(png);
    ASSERT_TRUE(picture) << "pngtopam refused the file";
    expect_same_samples(picture->samples,
                        expected_deep_picture(camera, scene_file(camera).values, testing::colour_setup_for(camera), 1),
                        camera.width - 8);
}

}  // namespace
}  // namespace rawvane
