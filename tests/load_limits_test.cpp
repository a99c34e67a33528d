#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/conversion.h"
#include "driver/pipeline.h"
#include "identify/identify.h"
#include "support/camera_files.h"

namespace rawvane {
namespace {

struct loaded_picture {
    status loaded;
    int height = 0;
    int width = 0;
    std::vector<std::uint16_t> samples;  // every channel of every pixel, row by row
};

loaded_picture load(const std::vector<std::uint8_t>& file, const load_limits& limits) {
    const conversion_options options;
    const speed_settings speed = speed_settings::from_environment();
    conversion job(options, speed);
    job.input.open_memory(file);
    ::testing::internal::CaptureStderr();
    loaded_picture picture{identify_input(job), 0, 0, {}};
    if (picture.loaded.is_ok()) picture.loaded = load_image(job, "file", limits);
    ::testing::internal::GetCapturedStderr();
    picture.height = job.camera.height;
    picture.width = job.camera.width;
    if (job.image) picture.samples.assign(&job.image[0][0], &job.image[0][0] + job.pixel_count() * 4);
    return picture;
}

class LoadLimits : public ::testing::TestWithParam<std::string> {};

// Under a pixel budget a camera's picture keeps the rows that fit in it, or
// the least number kept, and they are the whole picture's first rows: a file
// with raw data for just those rows loads in full, not cut short.
TEST_P(LoadLimits, PictureAboveTheBudgetKeepsItsFirstRows) {
    const load_limits budget{20'000};
    const testing::camera_file& whole_file = testing::generated_camera_file(GetParam());
    const int rows = std::max(20'000 / whole_file.width, load_limits::least_rows_kept);
    const loaded_picture whole = load(whole_file.bytes, {});
    const loaded_picture cut = load(testing::short_camera_file(GetParam(), rows).bytes, budget);
    ASSERT_TRUE(whole.loaded.is_ok());
    EXPECT_EQ(whole.height, whole_file.height);
    ASSERT_TRUE(cut.loaded.is_ok()) << static_cast<int>(cut.loaded.code());
    ASSERT_EQ(cut.height, rows);
    ASSERT_EQ(cut.width, whole.width);
    const auto first_rows_end = whole.samples.begin() + static_cast<std::ptrdiff_t>(cut.samples.size());
    EXPECT_TRUE(std::equal(cut.samples.begin(), cut.samples.end(), whole.samples.begin(), first_rows_end));
}

INSTANTIATE_TEST_SUITE_P(EveryCamera, LoadLimits, ::testing::ValuesIn(testing::camera_file_names()),
                         [](const auto& test_case) { return test_case.param; });

// No budget, or one the picture fits in exactly, leaves it whole; one pixel
// fewer takes off a row; a budget below a few rows keeps the least number.
TEST(LoadLimits, BudgetEdges) {
    // The PowerShot 600's picture: 613 rows of 854 pixels.
    const std::vector<std::uint8_t>& file = testing::generated_camera_file("PowerShot600").bytes;
    struct budget_case {
        std::int64_t max_pixels;
        int rows;
    };
    const budget_case cases[] = {
        {0, 613}, {613 * 854, 613}, {613 * 854 - 1, 612}, {854 * 16, 16}, {1000, load_limits::least_rows_kept}, {-1, 613},
    };
    for (const budget_case& c : cases) {
        const loaded_picture picture = load(file, {c.max_pixels});
        EXPECT_TRUE(picture.loaded.is_ok()) << c.max_pixels;
        EXPECT_EQ(picture.height, c.rows) << c.max_pixels;
        EXPECT_EQ(picture.samples.size(), std::size_t{4} * 854 * static_cast<std::size_t>(c.rows)) << c.max_pixels;
    }
}

}  // namespace
}  // namespace rawvane
