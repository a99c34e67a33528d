/*
 * Writes one full-size picture to memory as PSD and compares the file's length and everything
 * ahead of its samples with fixed values.
 */
#include <gtest/gtest.h>

#include "support/conversion_fixture.h"

#include <vector>

#include "output/writers.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using PsdFile = testing::conversion_fixture;

using testing::write_to_memory;
using testing::writer_picture;

TEST_F(PsdFile, FullSizeHeaderAndLength) {
    writer_picture picture(job, 1544, 1016);
    const auto file = write_to_memory(job, write_psd);
    const std::vector<std::uint8_t> header = {
        0x38, 0x42, 0x50, 0x53, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3,  // signature, version, reserved, channels
        0x00, 0x00, 0x03, 0xF8,                                // rows 1016
        0x00, 0x00, 0x06, 0x08,                                // columns 1544
        0,    16,   0,    3,                                   // depth, RGB
        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // empty sections, raw data
    };
    // 40 header bytes and 1544 x 1016 pixels of three 16-bit samples: 40 + 1568704 x 6 = 9412264.
    EXPECT_EQ(file.size(), 9412264u);
    // A wrong length alone lets the test go on, so this stops it where the 40 bytes compared next
    // would not all be there.
    ASSERT_GE(file.size(), header.size());
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 40), header);
}

}  // namespace
}  // namespace rawvane
