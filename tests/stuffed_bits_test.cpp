// Reading a stuffed stream from any of its data bytes, against the data bytes
// found by a walk over the file a byte at a time, and against the shared bit
// reader, which drops the byte after every 0xFF as it reads.
#include <gtest/gtest.h>

#include "support/conversion_fixture.h"

#include <random>
#include <string>
#include <vector>

#include "decode/stuffed_bits.h"
#include "support/memory_input.h"

namespace rawvane {
namespace {

using StuffedBits = testing::conversion_fixture;

// The file positions of the data bytes from `start` on.
std::vector<std::uint64_t> data_bytes(const std::vector<std::uint8_t>& file, std::uint64_t start) {
    std::vector<std::uint64_t> positions;
    for (std::uint64_t at = start; at < file.size(); at += file[at] == 0xFF && at + 1 < file.size() ? 2 : 1)
        positions.push_back(at);
    return positions;
}

// Bit `bit` of the data (one bits past the end), and where it lies in the file.
struct reference {
    const std::vector<std::uint8_t>& file;
    std::vector<std::uint64_t> positions;

    std::uint32_t bits(std::uint64_t from, int n) const {
        std::uint32_t value = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t bit = from + static_cast<std::uint64_t>(i);
            const std::uint64_t byte = bit / 8;
            const unsigned data = byte < positions.size() ? file[positions[byte]] : 0xFFu;
            value = value << 1 | (data >> (7 - bit % 8) & 1);
        }
        return value;
    }
    std::uint64_t position(std::uint64_t bit) const {
        const std::uint64_t byte = bit / 8;
        const std::uint64_t at = byte < positions.size() ? positions[byte] : file.size() + (byte - positions.size());
        return 8 * at + bit % 8;
    }
};

std::vector<std::uint8_t> random_file(std::size_t size, unsigned ff_in_256, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> file(size);
    for (auto& byte : file) byte = random() % 256 < ff_in_256 ? 0xFF : static_cast<std::uint8_t>(random());
    return file;
}

struct file_case {
    const char* name;
    std::vector<std::uint8_t> file;
};

std::vector<file_case> file_cases() {
    auto ends_on_marker = random_file(3000, 40, 3);
    ends_on_marker.back() = 0xFF;
    auto ends_on_stuffing = random_file(3000, 40, 4);
    ends_on_stuffing[ends_on_stuffing.size() - 2] = 0xFF;
    return {{"Random", random_file(4000, 1, 1)},
            {"AThird0xFF", random_file(4000, 85, 2)},
            {"All0xFF", std::vector<std::uint8_t>(3000, 0xFF)},
            {"EndsOnA0xFFWithoutItsStuffing", ends_on_marker},
            {"EndsOnAStuffedByte", ends_on_stuffing}};
}

// From any data byte, reads of every width and mix give the data's bits, and
// the positions the reader reports are where those bits lie in the file.
TEST_F(StuffedBits, ReadsTheDataBitsFromAnyDataByte) {
    std::mt19937 random(7);
    for (const auto& c : file_cases()) {
        const reference data{c.file, data_bytes(c.file, 0)};
        for (int trial = 0; trial < 100; ++trial) {
            // Some starts near the end, so that the reads run past it.
            const std::uint64_t first = trial % 4 == 0 ? data.positions.size() - 1 - random() % 20
                                                       : random() % data.positions.size();
            std::uint64_t bit = 8 * first + random() % 8;
            stuffed_bits bits(c.file, data.position(bit));
            for (int step = 0; step < 300; ++step) {
                SCOPED_TRACE(std::string(c.name) + ", trial " + std::to_string(trial) + ", step " + std::to_string(step));
                ASSERT_EQ(bits.position(), data.position(bit));
                const int n = static_cast<int>(random() % 26);
                if (random() % 2) {
                    ASSERT_EQ(bits.take(n), data.bits(bit, n));
                } else {
                    ASSERT_EQ(bits.peek(n), data.bits(bit, n));
                    bits.drop(n);
                    const int m = static_cast<int>(random() % 26);
                    ASSERT_EQ(bits.take(m), data.bits(bit + static_cast<std::uint64_t>(n), m));
                    bit += static_cast<std::uint64_t>(m);
                }
                bit += static_cast<std::uint64_t>(n);
            }
        }
    }
}

// The walk above is the shared bit reader's way through the bytes.
TEST_F(StuffedBits, TakesTheBytesTheBitReaderTakes) {
    for (const auto& c : file_cases()) {
        SCOPED_TRACE(c.name);
        testing::memory_input input(job, c.file, true);
        input.bits.start();
        stuffed_bits bits(c.file, 0);
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(bits.take(7), input.bits.get_bits(7)) << i;
    }
}

}  // namespace
}  // namespace rawvane
