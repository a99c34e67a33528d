/*
 * Runs the whole program on generated files of each uncompressed Canon camera and checks what a
 * user would see. One suite crosses the cameras with a few option sets and compares the complete
 * progress report on standard error. The other converts a scene of a single colour and checks the
 * picture's header, its size and, through Python's Pillow library, its pixels. Each test writes
 * its input to its own temporary directory and passes the program the bare file name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli.h"
#include "support/uncompressed_canon_files.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using testing::run_rawvane;
using testing::temp_dir;
using testing::uncompressed_canon_camera;

struct option_case {
    const char* name;
    std::vector<std::string> options;
    // Whether the options leave black subtraction on; its message is still expected only for a
    // camera that measures black.
    bool subtracts;
    bool interpolates;
};

// The option -B 0 turns off black subtraction and -s -1 the interpolation, and each must remove
// just its own line from the report.
const option_case option_cases[] = {
    {"Defaults", {}, true, true},
    {"NoThermalCompensation", {"-B", "0"}, false, true},
    {"NoInterpolation", {"-s", "-1"}, true, false},
};

// The masked columns read 64, a black level of 64 x 16 for every camera that measures one.
constexpr std::uint16_t masked_sample = 64;

// Samples of a row beyond the image width are the masked columns; a camera whose image fills the
// row has none to average.
bool measures_black(const uncompressed_canon_camera& model) { return model.width < model.samples_per_row; }

class UncompressedCanonConversion
    : public ::testing::TestWithParam<std::tuple<const uncompressed_canon_camera*, option_case>> {};

TEST_P(UncompressedCanonConversion, ReportsEachStageInOrder) {
    const auto& model = *std::get<0>(GetParam());
    const auto& test = std::get<1>(GetParam());
    temp_dir dir;
    testing::write_file(dir / "shot.crw", testing::make_uncompressed_canon_file(model, masked_sample));
    auto args = test.options;
    args.push_back("shot.crw");

    auto result = run_rawvane(args, dir.path());

    std::string expected = std::string("Loading ") + model.model + " image from shot.crw...\n";
    // The 1024 is masked_sample * 16 = 64 * 16, so the two must change together.
    if (test.subtracts && measures_black(model)) expected += "Subtracting thermal noise (1024)...\n";
    if (test.interpolates) expected += "First interpolation...\n";
    expected += "Writing data to shot.ppm...\n";
    EXPECT_EQ(result.status, 0);
    // The whole text is compared, so an extra line or a changed order fails as well as a missing
    // one.
    EXPECT_EQ(result.err, expected);
}

INSTANTIATE_TEST_SUITE_P(Cameras, UncompressedCanonConversion,
                         ::testing::Combine(::testing::ValuesIn(testing::uncompressed_canon_cameras),
                                            ::testing::ValuesIn(option_cases)),
                         [](const auto& test_case) {
                             return std::string(std::get<0>(test_case.param)->name) + std::get<1>(test_case.param).name;
                         });

// Every image sample the same and the masked columns at the black level: once
// black is subtracted and the mosaic filled in, every pixel is the same colour.
testing::sensor_array flat_scene(const uncompressed_canon_camera& model) {
    testing::sensor_array sensor(model.height, model.samples_per_row);
    for (int r = 0; r < model.height; ++r) {
        // On the scale of 16 the image reads 600 * 16 = 9600; where black is measured, 9600 - 1024
        // = 8576 is left, well above zero.
        for (int c = 0; c < model.samples_per_row; ++c) sensor.at(r, c) = c < model.width ? 600 : masked_sample;
    }
    return sensor;
}

class UncompressedCanonPicture : public ::testing::TestWithParam<const uncompressed_canon_camera*> {};

TEST_P(UncompressedCanonPicture, FlatSceneGivesAFlatPictureOfTheImageSizeLessTheBorder) {
    const auto& model = *GetParam();
    temp_dir dir;
    testing::write_file(dir / "flat.crw", testing::make_uncompressed_canon_file(model, flat_scene(model)));
    // Without a finished conversion there is no picture to read, so the test stops here.
    ASSERT_EQ(run_rawvane({"flat.crw"}, dir.path()).status, 0);

    // The picture loses 4 pixels on each side, hence 8 in each direction. A maximum of 255 means
    // one byte per channel, three per pixel.
    std::string header =
        "P6\n" + std::to_string(model.width - 8) + " " + std::to_string(model.height - 8) + "\n255\n";
    std::string picture = testing::read_file(dir / "flat.ppm");
    EXPECT_EQ(picture.substr(0, header.size()), header);
    EXPECT_EQ(picture.size(), header.size() + 3u * static_cast<std::size_t>(model.width - 8) *
                                                   static_cast<std::size_t>(model.height - 8));

    // An independent reader prints the number of distinct colours and whether black is among them.
    // The expected "1 False" also rejects an all-black picture, which would be flat too. This
    // needs Pillow installed for /usr/bin/python3.
    auto pil = testing::run_command(
        "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "colours = set(im.getdata()); print(im.format, im.mode, *im.size, len(colours), (0, 0, 0) in colours)' '" +
        (dir / "flat.ppm").string() + "'");
    EXPECT_EQ(pil.status, 0);
    EXPECT_EQ(pil.out, "PPM RGB " + std::to_string(model.width - 8) + " " + std::to_string(model.height - 8) +
                           " 1 False\n");
}

INSTANTIATE_TEST_SUITE_P(Cameras, UncompressedCanonPicture, ::testing::ValuesIn(testing::uncompressed_canon_cameras),
                         [](const auto& test_case) { return std::string(test_case.param->name); });

}  // namespace
}  // namespace rawvane
