#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/conversion.h"
#include "decode/loaders.h"
#include "driver/pipeline.h"
#include "identify/identify.h"
#include "support/camera_files.h"
#include "support/saved_state.h"

namespace rawvane {
namespace {

using picture = std::vector<std::uint16_t>;

picture pixels_of(const conversion& job) {
    const std::uint16_t* first = &job.image[0][0];
    return {first, first + job.pixel_count() * 4};
}

// A conversion of a generated camera file, with options and speed settings of its own.
struct file_conversion {
    explicit file_conversion(const std::string& name, const carried_over& earlier = {})
        : job(options, speed, earlier) {
        job.input.open_memory(testing::generated_camera_file(name).bytes);
    }
    conversion_options options;
    speed_settings speed = speed_settings::from_environment();
    conversion job;
};

// The picture of one file converted alone, from identification to interpolation.
picture converted_alone(const std::string& name) {
    file_conversion alone(name);
    EXPECT_TRUE(identify_input(alone.job).is_ok()) << name;
    EXPECT_TRUE(load_image(alone.job, name.c_str()).is_ok()) << name;
    EXPECT_TRUE(prepare_image(alone.job).is_ok()) << name;
    return pixels_of(alone.job);
}

// Two conversions whose stages run in turn, one of a compressed Canon file and
// one of a Nikon file (whose loader builds a decoder tree of its own), end with
// the pictures each gives alone: neither touches the other's state.
TEST(Conversion, TwoSideBySideDoNotTouchEachOther) {
    ::testing::internal::CaptureStderr();
    const picture g2 = converted_alone("PowerShotG2");
    const picture nikon = converted_alone("NikonD1");
    file_conversion a("PowerShotG2");
    file_conversion b("NikonD1");
    a.options.low_light = 0;  // options are each conversion's own too
    ASSERT_TRUE(identify_input(a.job).is_ok());
    ASSERT_TRUE(identify_input(b.job).is_ok());
    ASSERT_TRUE(load_image(b.job, "b").is_ok());
    ASSERT_TRUE(load_image(a.job, "a").is_ok());
    a.options.low_light = 16;
    ASSERT_TRUE(prepare_image(b.job).is_ok());
    ASSERT_TRUE(prepare_image(a.job).is_ok());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(pixels_of(a.job), g2);
    EXPECT_EQ(pixels_of(b.job), nikon);
}

// What one file leaves to the next is what the next starts from: the sensor
// size, the sub-IFD offset, the decoder trees and the model field, whose tail
// shows where a later model is shorter.
TEST(Conversion, TheNextFileStartsFromWhatThisOneLeft) {
    file_conversion canon("PowerShotG2");
    ASSERT_TRUE(identify_input(canon.job).is_ok());
    file_conversion nikon("NikonD1", canon.job.carried());
    ASSERT_TRUE(identify_input(nikon.job).is_ok());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(load_image(nikon.job, "nikon").is_ok());
    ::testing::internal::GetCapturedStderr();
    const carried_over left = nikon.job.carried();
    EXPECT_EQ(left.sensor_width, canon.job.camera.sensor_width);
    EXPECT_EQ(left.sensor_height, canon.job.camera.sensor_height);
    EXPECT_NE(left.sub_ifd_offset, 0);
    EXPECT_EQ(left.trees.first, tree_table::nikon);
    EXPECT_EQ(left.trees.second, canon.job.camera.trees.second);
    EXPECT_NE(canon.job.camera.trees.second, tree_table::none);

    carried_over with_tail = left;
    std::memset(with_tail.model, 'x', model_size);
    file_conversion next("PowerShotG1", with_tail);
    EXPECT_EQ(next.job.camera.sensor_width, left.sensor_width);
    EXPECT_EQ(next.job.camera.trees.first, tree_table::nikon);
    EXPECT_EQ(std::string(next.job.camera.model, model_size), std::string(model_size, 'x'));
}

// Each switch turns its own fast path off with "0", and only with "0".
TEST(SpeedSettings, EachSwitchFromTheEnvironment) {
    struct switch_case {
        const char* variable;
        const char* value;  // nullptr: unset
        bool speed_settings::*setting;
        bool expected;
    };
    const switch_case cases[] = {
        {"RAWVANE_HUFFMAN_TABLES", "0", &speed_settings::huffman_tables, false},
        {"RAWVANE_HUFFMAN_TABLES", "1", &speed_settings::huffman_tables, true},
        {"RAWVANE_HUFFMAN_TABLES", nullptr, &speed_settings::huffman_tables, true},
        {"RAWVANE_FAST_GAMMA", "0", &speed_settings::fast_gamma, false},
        {"RAWVANE_FAST_GAMMA", "00", &speed_settings::fast_gamma, true},
        {"RAWVANE_FAST_GAMMA", nullptr, &speed_settings::fast_gamma, true},
        {"RAWVANE_SIMD", "0", &speed_settings::wide_vectors, false},
    };
    for (const switch_case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
        testing::saved_environment_variable saved(c.variable);
        if (c.value)
            setenv(c.variable, c.value, 1);
        else
            unsetenv(c.variable);
        EXPECT_EQ(speed_settings::from_environment().*c.setting, c.expected);
    }
}

// A batch identifies the next file before this one is loaded, from the trees
// this one's loader is told to leave: they must be the ones it leaves, for
// every camera and form, whether the trees before it were Canon ones or none.
TEST(Conversion, TheTreesToldBeforeLoadingAreTheOnesLoadingLeaves) {
    for (const decoder_tables earlier :
         {decoder_tables{}, decoder_tables{tree_table::canon_set_1, tree_table::canon_set_2}}) {
        for (const std::string& name : testing::camera_file_names()) {
            carried_over before;
            before.trees = earlier;
            file_conversion file(name, before);
            ASSERT_TRUE(identify_input(file.job).is_ok()) << name;
            const std::int64_t position = file.job.input.tell();
            const decoder_tables told = trees_after_loading(file.job);
            EXPECT_EQ(file.job.input.tell(), position) << name;
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(load_image(file.job, name.c_str()).is_ok()) << name;
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(told.first, file.job.camera.trees.first) << name;
            EXPECT_EQ(told.second, file.job.camera.trees.second) << name;
        }
    }
}

}  // namespace
}  // namespace rawvane
