#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "common/input_file.h"
#include "support/conversion_fixture.h"
#include "decode/bit_reader.h"
#include "support/bit_writer.h"
#include "support/memory_input.h"

namespace rawvane {
namespace {

using BitReader = testing::conversion_fixture;

using testing::bit_writer;
using testing::memory_input;

struct stuffing_case {
    const char* name;
    bool stuffing;
    std::int64_t position_after_reset;
    std::uint32_t sixth_read;
};

class BitReaderWorkedExample : public testing::conversion_fixture_with_param<stuffing_case> {};

TEST_P(BitReaderWorkedExample, ReadsAheadAndDropsTheByteAfterFF) {
    const auto& c = GetParam();
    memory_input input(job, {0xA5, 0x3C, 0x00, 0xFF, 0x00, 0x12, 0x34}, c.stuffing);
    input.bits.start();
    EXPECT_EQ(job.input.tell(), c.position_after_reset);
    EXPECT_EQ(input.bits.get_bits(4), 0xAu);
    EXPECT_EQ(job.input.tell(), c.position_after_reset) << "28 bits left need no refill";
    EXPECT_EQ(input.bits.get_bits(8), 0x53u);
    EXPECT_EQ(job.input.tell(), c.position_after_reset + 1) << "the refill takes one byte";
    EXPECT_EQ(input.bits.get_bits(1), 1u);
    EXPECT_EQ(input.bits.get_bits(7), 0x40u);
    EXPECT_EQ(input.bits.get_bits(12), 0x0FFu);
    EXPECT_EQ(input.bits.get_bits(8), c.sixth_read);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitReaderWorkedExample,
                         ::testing::Values(stuffing_case{"Stuffing", true, 5, 0x12},
                                           stuffing_case{"NoStuffing", false, 4, 0x00}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

struct end_case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool stuffing;
    std::vector<std::uint32_t> bytes_read;  // successive input.bits.get_bits(8)
};

class BitReaderEnd : public testing::conversion_fixture_with_param<end_case> {};

TEST_P(BitReaderEnd, GoesOnAsOneBits) {
    const auto& c = GetParam();
    memory_input input(job, c.bytes, c.stuffing);
    input.bits.start();
    for (std::size_t i = 0; i < c.bytes_read.size(); ++i) EXPECT_EQ(input.bits.get_bits(8), c.bytes_read[i]) << "read " << i;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(input.bits.get_bits(8), 0xFFu);
    EXPECT_EQ(input.bits.get_bits(25), 0x1FFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitReaderEnd,
    ::testing::Values(end_case{"EmptyFile", {}, true, {}},
                      end_case{"OneByte", {0x5A}, false, {0x5A}},
                      end_case{"LastByteFFWithStuffing", {0x34, 0xFF}, true, {0x34, 0xFF}},
                      // A dropped 0xFF is not looked at, so it drops nothing itself.
                      end_case{"DroppedFFTriggersNothing", {0xFF, 0xFF, 0x12, 0x34}, true, {0xFF, 0x12, 0x34}},
                      end_case{"FFKeptWithoutStuffing", {0xFF, 0xFF, 0x12}, false, {0xFF, 0xFF, 0x12}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(BitReader, ZeroBitsReadNothing) {
    memory_input input(job, {0x81, 0x42, 0x24, 0x18, 0xC3, 0x3C}, false);
    input.bits.start();
    EXPECT_EQ(input.bits.get_bits(7), 0x40u);  // leaves exactly 25 bits, the fewest a refill leaves
    const std::int64_t position = job.input.tell();
    EXPECT_EQ(input.bits.get_bits(0), 0u);
    EXPECT_EQ(job.input.tell(), position);
    EXPECT_EQ(input.bits.get_bits(9), 0x142u);
    EXPECT_EQ(input.bits.get_bits(16), 0x2418u);
}

// Where the file stands after each data byte has been taken: just past it, or
// past the byte stuffed after it.
std::vector<std::int64_t> positions_after_data_bytes(const std::vector<std::uint8_t>& file, bool stuffing) {
    std::vector<std::int64_t> after;
    for (std::size_t at = 0; at < file.size();) {
        const bool stuffed = stuffing && file[at] == 0xFF;
        at += stuffed ? 2 : 1;
        after.push_back(static_cast<std::int64_t>(std::min(at, file.size())));
    }
    return after;
}

// Reads of every width from 1 to 25 against the bits as written, with and
// without stuffing, and with data full of 0xFF bytes. The file position shows
// that the reader takes no more whole bytes than it needs to hold 25 unread bits,
// as the decoders that leave the stream and come back rely on.
TEST_F(BitReader, EveryWidthGivesExactlyTheNextBitsAndReadsAheadAsLittleAsItMay) {
    for (bool stuffing : {false, true}) {
        std::mt19937 random(stuffing ? 7 : 11);
        std::vector<bool> bits;
        bit_writer writer(stuffing);
        for (int i = 0; i < 4000; ++i) {
            // Mostly-one bits make many 0xFF bytes.
            bool bit = random() % 4 != 0;
            bits.push_back(bit);
            writer.put(bit ? 1 : 0, 1);
        }
        const std::vector<std::uint8_t> file = writer.finish();
        const std::vector<std::int64_t> after = positions_after_data_bytes(file, stuffing);
        memory_input input(job, file, stuffing);
        input.bits.start();
        std::size_t at = 0;
        for (int width = 1; at + 25 <= bits.size(); width = width % 25 + 1) {
            std::uint32_t expected = 0;
            for (int i = 0; i < width; ++i) expected = expected << 1 | (bits[at++] ? 1u : 0u);
            ASSERT_EQ(input.bits.get_bits(width), expected) << "bit " << at << " width " << width << " stuffing " << stuffing;
            // Reading ahead past the end takes nothing from the file.
            const std::size_t bytes_taken = std::min((at + largest_bit_request + 7) / 8, after.size());
            ASSERT_EQ(job.input.tell(), after[bytes_taken - 1]) << "bit " << at << " stuffing " << stuffing;
        }
    }
}

// A decoder that reads an unstuffed stream by other means hands the reader on as if
// it had read the bits itself: from any start, in the file, at its end or past it,
// after any number of bits, the reader holds the same bits at the same file position.
TEST_F(BitReader, ResumingAfterBitsReadElsewhereIsTheSameAsReadingThem) {
    std::mt19937 random(23);
    std::vector<std::uint8_t> file(200);
    for (auto& byte : file) byte = static_cast<std::uint8_t>(random());
    memory_input input(job, file, false);
    for (std::int64_t start : {0, 3, 150, 197, 199, 200, 260}) {
        for (std::uint64_t consumed : {0, 1, 7, 8, 24, 25, 31, 32, 33, 390, 1000, 1600, 5000}) {
            SCOPED_TRACE(::testing::Message() << "start " << start << ", " << consumed << " bits");
            job.input.seek(start);
            input.bits.start();
            for (std::uint64_t left = consumed; left > 0;) {
                const auto width = static_cast<int>(std::min<std::uint64_t>(left, 1 + random() % 25));
                input.bits.get_bits(width);
                left -= static_cast<std::uint64_t>(width);
            }
            const std::int64_t expected_position = job.input.tell();
            const std::uint32_t expected_buffer = input.bits.held_bits();
            const int expected_count = input.bits.held_count();
            const std::int64_t expected_past_end = input.bits.bytes_past_end();
            // Cut short exactly when the bits read reach beyond the file's last byte.
            const auto available_bits = static_cast<std::uint64_t>(8 * std::max<std::int64_t>(200 - start, 0));
            EXPECT_EQ(input.bits.stream_status().code(),
                      consumed > available_bits ? status_code::data_cut_short : status_code::ok);
            input.bits.resume_unstuffed(start, consumed);
            EXPECT_EQ(job.input.tell(), expected_position);
            EXPECT_EQ(input.bits.held_bits(), expected_buffer);
            EXPECT_EQ(input.bits.held_count(), expected_count);
            EXPECT_EQ(input.bits.bytes_past_end(), expected_past_end);
        }
    }
}

// The next `n` bits of `bits` from `at` as a number, one bits past their end.
std::uint32_t bits_at(const std::vector<bool>& bits, std::size_t at, int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) value = value << 1 | (at + i < bits.size() && !bits[at + i] ? 0u : 1u);
    return value;
}

struct reader_state {
    std::uint64_t consumed;  // bits read since the reset
    std::uint32_t buffer;
    int count;
    std::int64_t position;
    std::int64_t past_end;
    bool operator==(const reader_state&) const = default;
};

reader_state state_after(const bit_reader& reader, std::uint64_t consumed) {
    return {consumed, reader.held_bits(), reader.held_count(), reader.input().tell(), reader.bytes_past_end()};
}

// A decoder's hot loop reads 64 bits ahead, yet each time it hands the reader
// back, the shared reader is exactly where reading the same bits through it
// would have left it: the same held bits and count, the same file position.
// Checked with random mixes of the loop's steps, reads through the shared
// reader in between, streams full of 0xFF bytes, and streams that run off
// their end within a few steps.
TEST_F(BitReader, HotLoopReaderHandsBackWhatTheSharedReaderWouldHold) {
    for (bool stuffing : {false, true}) {
        for (const int length : {4000, 40, 3, 0}) {
            SCOPED_TRACE(::testing::Message() << length << " bits, stuffing " << stuffing);
            std::mt19937 random(static_cast<unsigned>(length) + (stuffing ? 1 : 0));
            std::vector<bool> bits;
            bit_writer writer(stuffing);
            for (int i = 0; i < length; ++i) {
                bits.push_back(random() % 4 != 0);  // many 0xFF bytes
                writer.put(bits.back() ? 1 : 0, 1);
            }
            memory_input input(job, writer.finish(), stuffing);
            input.bits.start();
            std::vector<reader_state> handed_back;
            std::uint64_t at = 0;
            local_bits hot(input.bits);
            for (int step = 0; step < 3000; ++step) {
                const int n = static_cast<int>(random() % 26);
                switch (random() % 4) {
                    case 0:
                        ASSERT_EQ(hot.take(n), bits_at(bits, at, n)) << "bit " << at;
                        at += n;
                        break;
                    case 1: {
                        // A table lookup: a peek, the code's bits dropped, the difference taken.
                        ASSERT_EQ(hot.peek(n), bits_at(bits, at, n)) << "bit " << at;
                        const int code = n == 0 ? 0 : static_cast<int>(random() % (n + 1));
                        const int difference = static_cast<int>(random() % 17);
                        hot.drop(code);
                        ASSERT_EQ(hot.take(difference), bits_at(bits, at + code, difference)) << "bit " << at;
                        at += code + difference;
                        break;
                    }
                    case 2:
                        hot.skip(n);
                        at += n;
                        break;
                    default:
                        hot.store();
                        handed_back.push_back(state_after(input.bits, at));
                        // Stuffing aside, the stream holds its bits and the ones completing the last byte.
                        EXPECT_EQ(input.bits.stream_status().code(), at > (static_cast<std::uint64_t>(length) + 7) / 8 * 8
                                                                         ? status_code::data_cut_short
                                                                         : status_code::ok)
                            << "bit " << at;
                        // The shared reader goes on from there before the loop takes it up again.
                        ASSERT_EQ(input.bits.get_bits(n), bits_at(bits, at, n));
                        at += n;
                        hot.load();
                }
            }
            job.input.seek(0);
            input.bits.start();
            std::uint64_t read = 0;
            for (const reader_state& expected : handed_back) {
                for (; read < expected.consumed; read += std::min<std::uint64_t>(expected.consumed - read, 25))
                    input.bits.get_bits(static_cast<int>(std::min<std::uint64_t>(expected.consumed - read, 25)));
                ASSERT_EQ(state_after(input.bits, read), expected);
            }
        }
    }
}

}  // namespace
}  // namespace rawvane
