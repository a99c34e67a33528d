#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/huge_page_allocator.h"

namespace rawvane {
namespace {

// Small arrays and those of many huge pages, grown past what they reserved:
// what they held is kept, and new elements are zero.
TEST(HugePageAllocator, HoldsArraysOfAnySizeAsTheHeapWould) {
    for (std::size_t count : {std::size_t{10}, std::size_t{3} << 20, std::size_t{9} << 20}) {
        std::vector<std::uint16_t, huge_page_allocator<std::uint16_t>> values;
        values.reserve(count / 3);
        for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<std::uint16_t>(i * 7));
        values.resize(count + 1000);
        for (std::size_t i = 0; i < count; i += 4093) ASSERT_EQ(values[i], static_cast<std::uint16_t>(i * 7)) << i;
        for (std::size_t i = count; i < values.size(); ++i) ASSERT_EQ(values[i], 0) << i;
    }
}

}  // namespace
}  // namespace rawvane
