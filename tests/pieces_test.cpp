// How work is cut into pieces that threads take in order as they come free.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/parallel.h"

namespace rawvane {
namespace {

// The pieces cover the work once, in order, each no larger than the one before
// but for rounding, the last (count + 1) / (3 count - 1) of the first.
TEST(Pieces, CoverTheWorkInOrderEachAFractionSmallerThanTheOneBefore) {
    struct cut {
        std::int64_t amount;
        int count;
    };
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;
    for (const cut c : {cut{0, 1}, cut{1, 1}, cut{5, 4}, cut{1000, 1}, cut{1000, 2}, cut{1944, 16}, cut{8'000'003, 16},
                        cut{100'000, 64}, cut{huge, 1024}}) {
        SCOPED_TRACE(::testing::Message() << c.amount << " in " << c.count);
        EXPECT_EQ(piece_start(c.amount, c.count, 0), 0);
        EXPECT_EQ(piece_start(c.amount, c.count, c.count), c.amount);
        std::int64_t before = -1;
        for (int index = 0; index < c.count; ++index) {
            const std::int64_t size = piece_start(c.amount, c.count, index + 1) - piece_start(c.amount, c.count, index);
            ASSERT_GE(size, 0) << index;
            if (before >= 0) {
                ASSERT_LE(size, before + 1) << index;
            }
            before = size;
        }
        if (c.count >= 4 && c.amount >= 1000) {
            const double first = static_cast<double>(piece_start(c.amount, c.count, 1));
            const double last = static_cast<double>(c.amount - piece_start(c.amount, c.count, c.count - 1));
            EXPECT_NEAR(last / first, (c.count + 1.0) / (3.0 * c.count - 1), 0.01);
        }
    }
}

TEST(Pieces, BandsAreThePiecesOfTheirRows) {
    for (int index = 0; index <= 16; ++index) {
        const row_band band = band_of(2, 1946, 16, index);
        EXPECT_EQ(band.first, 2 + piece_start(1944, 16, index)) << index;
        if (index < 16) {
            EXPECT_EQ(band.end, 2 + piece_start(1944, 16, index + 1)) << index;
        }
    }
}

}  // namespace
}  // namespace rawvane
