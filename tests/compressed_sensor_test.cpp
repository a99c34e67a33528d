#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/state.h"
#include "decode/compressed_sensor.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

struct sensor_row_case {
    const char* name;
    int row;
    int first_col;  // image column of the first sample
    int count;
};

// A row of samples lands in the image as each pixel's own colour: the sample
// kept to its mask and scaled, in the channel of its mosaic colour at that row
// and column, the other channels left 0. Samples outside the image are summed.
// The cases start on even and odd columns, left of the image and inside it,
// end inside it and beyond it, and take rows outside the image.
class SensorRow : public testing::conversion_fixture_with_param<sensor_row_case> {};

TEST_P(SensorRow, StoresEachSampleInItsColourAndSumsTheRest) {
    const sensor_row_case& c = GetParam();
    job.camera.width = 11;
    job.camera.height = 3;
    job.camera.cfa_pattern = 0x1E4E1E4E;  // four colours, the two columns of each row different
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(c.count));
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<std::uint16_t>(0xF400 + 37 * (k + 1));  // none 0 once masked
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(job.camera.width * job.camera.height) * 4);
    job.image = reinterpret_cast<pixel*>(pixels.data());

    const std::int64_t masked = store_sensor_row(job, c.row, c.first_col, samples.data(), c.count, 0x3FF, 16);

    std::int64_t expected_masked = 0;
    std::vector<std::uint16_t> expected(pixels.size());
    for (int k = 0; k < c.count; ++k) {
        const int col = c.first_col + k;
        const std::uint16_t value = samples[static_cast<std::size_t>(k)] & 0x3FF;
        if (c.row < 0 || c.row >= job.camera.height || col < 0 || col >= job.camera.width) {
            expected_masked += value;
            continue;
        }
        expected[static_cast<std::size_t>(c.row * job.camera.width + col) * 4 +
                 static_cast<std::size_t>(job.camera.cfa_color(c.row, col))] = static_cast<std::uint16_t>(value * 16);
    }
    EXPECT_EQ(masked, expected_masked);
    EXPECT_EQ(pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SensorRow,
                         ::testing::Values(sensor_row_case{"EvenStartOddCount", 1, 0, 11},
                                           sensor_row_case{"OddStartEvenCount", 1, 1, 10},
                                           sensor_row_case{"OddStartOddCount", 2, 3, 5},
                                           sensor_row_case{"EvenStartEvenCount", 0, 2, 6},
                                           sensor_row_case{"OddMarginLeftAndRight", 1, -3, 17},
                                           sensor_row_case{"EvenMarginLeft", 2, -4, 9},
                                           sensor_row_case{"OneSampleOnAnOddColumn", 0, 5, 1},
                                           sensor_row_case{"RowAboveTheImage", -1, 0, 11},
                                           sensor_row_case{"RowBelowTheImage", 3, -1, 13}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
