// How much of the 48-bit range each camera's pictures use, as the README and
// the manual page tell users: a neutral white that just fills the sensor, the
// highest value any light gives, and the factor of 4 (-b 4) that brings the
// three-colour cameras to the whole range. The files show a flat light,
// written to come out neutral, so that the picture also shows that grey stays grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/scene_files.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using testing::acceptance_camera;

struct deep_range {
    int highest;  // of any channel, with every mosaic colour at the sensor's full scale
    int white_low;  // the channels of a neutral white that just fills the sensor lie between these
    int white_high;
};

deep_range documented_range(const acceptance_camera& camera) {
    if (camera.colours == 4) return {63100, 33000, 43300};
    return {camera.clip_max, 13700, 16384};
}

struct picture_range {
    std::uint16_t highest = 0;
    std::uint16_t lowest = 65535;
};

// The 48-bit PNG of a flat light over the whole frame, converted with `options`.
picture_range convert_flat_light(const acceptance_camera& camera, double exposure,
                                 const std::vector<std::string>& options = {}) {
    testing::temp_dir dir;
    const auto bytes = testing::make_scene_file(
        camera, [](double, double) { return testing::linear_rgb{1, 1, 1}; }, exposure);
    testing::write_file(dir / "flat", {bytes.begin(), bytes.end()});
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-4", "-c", "flat"});
    const auto result = testing::run_rawvane(args, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    const auto picture = testing::read_png({result.out.begin(), result.out.end()});
    picture_range range;
    if (!picture) {
        ADD_FAILURE() << "no 16-bit RGB PNG";
        return range;
    }
    for (std::uint16_t sample : picture->samples) {
        range.highest = std::max(range.highest, sample);
        range.lowest = std::min(range.lowest, sample);
    }
    return range;
}

class DeepRange : public ::testing::TestWithParam<acceptance_camera> {};

TEST_P(DeepRange, NeutralWhiteThatFillsTheSensor) {
    const auto range = convert_flat_light(GetParam(), 1.0);
    const auto documented = documented_range(GetParam());
    EXPECT_GE(range.lowest, documented.white_low);
    EXPECT_LE(range.highest, documented.white_high);
    // Every channel of every pixel within half a percent: the grey stays grey.
    EXPECT_LE(range.highest - range.lowest, range.highest / 200);
}

TEST_P(DeepRange, HighestValueAnyLightGives) {
    const auto camera = GetParam();
    const auto range = convert_flat_light(camera, 8.0);
    if (camera.colours == 3) {
        EXPECT_EQ(range.highest, camera.clip_max);
        // Four times the brightness fills the whole range, or as near as the clip level lets it.
        EXPECT_EQ(convert_flat_light(camera, 8.0, {"-b", "4"}).highest, std::min(65535, 4 * camera.clip_max));
    } else {
        // The four-colour cameras use most of the range already; stretching them would clip.
        EXPECT_GT(range.highest, 2 * 16384);
        EXPECT_LE(range.highest, documented_range(camera).highest);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, DeepRange, ::testing::ValuesIn(testing::acceptance_cameras()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
