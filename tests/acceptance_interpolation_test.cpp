// First interpolation seen from outside: a flat D1 scene with a few single
// samples changed, converted to 48-bit PSD with the camera's multipliers
// brought to 1, so that the picture carries the interpolated channel values
// themselves. The D1 mosaic puts red on odd rows and columns, blue on even
// rows and columns and green between them, like the pattern of the worked
// examples with red and blue positions exchanged, so the same numbers hold.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/acceptance_cameras.h"
#include "support/cli.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using testing::run_rawvane;
using testing::temp_dir;

using rgb = std::array<std::uint16_t, 3>;

struct spot {
    int row;  // image position
    int col;
    int sample;  // 12-bit; the rest of the scene is 250, that is 1000 on the 14-bit scale
};

// A red sample of 2000, a green one of 1100 and a red one of 0, far apart.
const spot spots[] = {{101, 101, 500}, {200, 201, 275}, {301, 301, 0}};

struct expected_pixel {
    int row;
    int col;
    rgb value;
};

struct interpolation_case {
    const char* name;
    std::vector<std::string> args;
    std::vector<expected_pixel> pixels;
};

void PrintTo(const interpolation_case& c, std::ostream* out) { *out << c.name; }

const std::vector<expected_pixel> default_low_light = {
    // Each of the eight neighbours estimates 1000 x 2264 / 1764 for the bright red sample.
    {101, 101, {2000, 1283, 1283}},
    // Its green neighbours right and below average its 2000 with another 1000 for red.
    {101, 102, {1500, 1000, 1000}},
    {102, 101, {1500, 1000, 1000}},
    // Its blue neighbour down right has it as one of four diagonal reds.
    {102, 102, {1250, 1000, 1000}},
    // The green sample of 1100 averaged with four diagonal estimates of 1038.
    {200, 201, {1038, 1050, 1038}},
    {301, 301, {0, 345, 345}},
};

const std::vector<expected_pixel> no_low_light = {
    {101, 101, {2000, 1331, 1331}},
    {301, 301, {0, 15, 15}},
};

class SpotScene : public ::testing::TestWithParam<interpolation_case> {};

TEST_P(SpotScene, GivesTheWorkedExamplesAndLeavesTheRestFlat) {
    const auto& c = GetParam();
    const auto file = testing::nikon_d1_scene_file([](int r, int col) {
        for (const spot& s : spots)
            if (s.row == r && s.col == col) return s.sample;
        return 250;
    });
    temp_dir dir;
    testing::write_file(dir / "spots.nef", file.bytes);
    std::vector<std::string> args = testing::nikon_d1_unit_multipliers();
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-3", "spots.nef"});
    const auto result = run_rawvane(args, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string psd = testing::read_file(dir / "spots.psd");
    const auto picture = testing::read_psd({psd.begin(), psd.end()});
    ASSERT_TRUE(picture);

    const auto at = [&](int row, int col) {
        auto value = picture->at(col - 4, row - 4);
        return rgb{value[0], value[1], value[2]};
    };
    for (const auto& p : c.pixels) EXPECT_EQ(at(p.row, p.col), p.value) << "pixel " << p.row << ", " << p.col;
    // Three or more pixels away from every spot nothing reaches the changed samples.
    int flat_pixels = 0;
    for (int r = 4; r < 1320; ++r) {
        for (int col = 4; col < 2008; ++col) {
            bool near = false;
            for (const spot& s : spots) near = near || (std::abs(r - s.row) <= 2 && std::abs(col - s.col) <= 2);
            if (near) continue;
            if (at(r, col) != rgb{1000, 1000, 1000}) {
                ADD_FAILURE() << "pixel " << r << ", " << col << " is not flat";
                return;
            }
            ++flat_pixels;
        }
    }
    EXPECT_EQ(flat_pixels, 2004 * 1316 - 3 * 25);
}

INSTANTIATE_TEST_SUITE_P(LowLight, SpotScene,
                         ::testing::Values(interpolation_case{"Default", {}, default_low_light},
                                           interpolation_case{"Off", {"-L", "0"}, no_low_light},
                                           // Only the leading decimal part of a value counts.
                                           interpolation_case{"OffByLeadingPart", {"-L", " 0x10"}, no_low_light}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
