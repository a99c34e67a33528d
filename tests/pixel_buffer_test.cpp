#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "common/pixel_buffer.h"

namespace rawvane {
namespace {

bool all_zero(const pixel* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        for (int ch = 0; ch < 4; ++ch) {
            if (pixels[i][ch] != 0) return false;
        }
    }
    return true;
}

TEST(PixelBuffer, EveryBufferStartsZeroedEvenWhereAnEarlierOneWasWritten) {
    // No pixels, one, one short of a huge page, just over one, and the largest camera's image.
    const std::size_t counts[] = {0, 1, (std::size_t{2} << 20) / sizeof(pixel) - 1, (std::size_t{2} << 20) / sizeof(pixel) + 1,
                                  std::size_t{2056} * 3088};
    for (int round = 0; round < 2; ++round) {
        for (std::size_t count : counts) {
            SCOPED_TRACE(count);
            pixel* pixels = allocate_pixels(count);
            ASSERT_NE(pixels, nullptr);
            ASSERT_TRUE(all_zero(pixels, count));
            // The whole buffer is writable; the next round must not see these values.
            for (std::size_t i = 0; i < count; ++i) {
                for (int ch = 0; ch < 4; ++ch) pixels[i][ch] = static_cast<std::uint16_t>(i + ch + 1);
            }
            release_pixels(pixels, count);
        }
    }
}

TEST(PixelBuffer, ImpossibleSizeFailsInsteadOfWrapping) {
    EXPECT_EQ(allocate_pixels(~std::size_t{0} / 2), nullptr);
    release_pixels(nullptr, 0);
}

}  // namespace
}  // namespace rawvane
