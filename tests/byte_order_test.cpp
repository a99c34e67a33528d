/*
 * Checks that get_u16 and get_u32 put bytes together in the order the camera state names, reading
 * from memory buffers opened as the input file. The table cases read the same bytes twice, first
 * as 16 and then as 32 bits; a separate test reads neighbouring fields one after the other. Both
 * work on the fixture's job, so a test sets the order and opens its buffer before it reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/input_file.h"
#include "common/state.h"
#include "common/byte_order.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using ByteOrderStream = testing::conversion_fixture;

struct number_case {
    const char* name;
    std::uint16_t order;
    std::vector<std::uint8_t> bytes;
    std::uint16_t expected_u16;
    std::uint32_t expected_u32;
};

class ByteOrder : public testing::conversion_fixture_with_param<number_case> {
protected:
    // The test body opens the buffer and leaves closing it to this.
    void TearDown() override { job.input.close(); }
};

// Both reads start at the first byte, so each case shows one field read either way.
TEST_P(ByteOrder, AssemblesNumbersInTheFileOrder) {
    const number_case& c = GetParam();
    job.camera.byte_order = c.order;
    job.input.open_memory(c.bytes);
    EXPECT_EQ(get_u16(job.input, job.camera.byte_order), c.expected_u16);
    // Without this the second read would start behind the two bytes already taken.
    job.input.seek(0);
    EXPECT_EQ(get_u32(job.input, job.camera.byte_order), c.expected_u32);
}

const std::vector<std::uint8_t> counting = {0x12, 0x34, 0x56, 0x78};

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteOrder,
    ::testing::Values(
        number_case{"big_endian", 0x4d4d, counting, 0x1234, 0x12345678},
        number_case{"little_endian", 0x4949, counting, 0x3412, 0x78563412},
        // Anything but "MM" reads the low byte first.
        number_case{"unknown_order_reads_low_first", 0xd8ff, counting, 0x3412, 0x78563412},
        // A byte beyond the end counts as 0xFF.
        number_case{"big_endian_past_end", 0x4d4d, {0x12, 0x34}, 0x1234, 0x1234FFFF},
        number_case{"little_endian_past_end", 0x4949, {0x12}, 0xFF12, 0xFFFFFF12},
        number_case{"empty_file", 0x4949, {}, 0xFFFF, 0xFFFFFFFF}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(ByteOrderStream, ReadsAdvanceThroughTheFile) {
    job.camera.byte_order = 0x4d4d;
    const std::vector<std::uint8_t> bytes = {0x00, 0x2a, 0x00, 0x00, 0x00, 0x08};
    job.input.open_memory(bytes);
    EXPECT_EQ(get_u16(job.input, job.camera.byte_order), 42);
    EXPECT_EQ(get_u32(job.input, job.camera.byte_order), 8u);
    // 2 + 4 bytes: neither read took more than its own width.
    EXPECT_EQ(job.input.tell(), 6);
    job.input.close();
}

}  // namespace
}  // namespace rawvane
