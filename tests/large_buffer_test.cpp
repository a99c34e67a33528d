/*
 * Takes one buffer through three growths, a refused shrink and a move, checking after each growth
 * that the first 1000 bytes survive and the added ones read zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "common/large_buffer.h"

namespace rawvane {
namespace {

// Growing keeps what the buffer holds and zeroes what it adds, however far it
// grows and wherever it moves.
TEST(LargeBuffer, GrowsKeepingItsBytesAndZeroingTheNewOnes) {
    large_buffer buffer(1000);
    ASSERT_EQ(buffer.size(), 1000u);
    for (std::size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer.data()[i], 0) << i;
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t size : {std::size_t{5000}, std::size_t{3} << 20, std::size_t{40} << 20}) {
        const std::size_t held = buffer.size();
        buffer.grow(size);
        ASSERT_EQ(buffer.size(), size);
        for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(buffer.data()[i], static_cast<std::uint8_t>(i * 7 + 1)) << i;
        // Checks one byte in 4093 to keep the 40 MiB round quick; the last byte is tested on its
        // own because the stride can miss it.
        for (std::size_t i = held; i < size; i += 4093) ASSERT_EQ(buffer.data()[i], 0) << i;
        EXPECT_EQ(buffer.data()[size - 1], 0);
        // Leaves no zero past byte 1000, so the next round grows a buffer that is full to its end.
        std::memset(buffer.data() + held, 0x5A, size - held);
    }
    buffer.grow(10);
    EXPECT_EQ(buffer.size(), std::size_t{40} << 20) << "a smaller size changes nothing";
    large_buffer moved = std::move(buffer);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(moved.data()[999], static_cast<std::uint8_t>(999 * 7 + 1));
}

}  // namespace
}  // namespace rawvane
