#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/bounds_checked.h"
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

// Arrays carved from one arena beside each other, then grown past what it
// holds: none overwrites another, and each keeps its values when it moves out.
TEST(HugePageArena, ArraysBesideEachOtherKeepTheirValuesAndOutgrowIt) {
    constexpr std::size_t arrays = 4;
    constexpr std::size_t reserved = std::size_t{1} << 19;  // four of them fill two huge pages
    huge_page_arena arena(arrays * reserved * sizeof(std::uint16_t));
    using array = std::vector<std::uint16_t, huge_page_allocator<std::uint16_t>>;
    std::vector<array> held;
    for (std::size_t a = 0; a < arrays; ++a) {
        held.emplace_back(huge_page_allocator<std::uint16_t>(&arena));
        held.back().reserve(reserved);
        EXPECT_EQ(arena.holds(held.back().data()), !bounds_checked_build) << a;
    }
    const auto value = [](std::size_t a, std::size_t i) { return static_cast<std::uint16_t>(a * 40503 + i * 7); };
    for (std::size_t a = 0; a < arrays; ++a) {
        for (std::size_t i = 0; i < reserved; ++i) held[a].push_back(value(a, i));
    }
    held[1].resize(3 * reserved);
    EXPECT_FALSE(arena.holds(held[1].data()));
    for (std::size_t a = 0; a < arrays; ++a) {
        for (std::size_t i = 0; i < reserved; i += 511) ASSERT_EQ(held[a][i], value(a, i)) << a << " " << i;
    }
    for (std::size_t i = reserved; i < held[1].size(); i += 511) ASSERT_EQ(held[1][i], 0) << i;
}

}  // namespace
}  // namespace rawvane
