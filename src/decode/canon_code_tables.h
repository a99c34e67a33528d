// The three code table sets of the Canon compressed stream, each a table of
// 16 counts of code lengths 1 to 16 followed by the values in code order.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace rawvane {

constexpr int canon_table_sets = 3;
constexpr std::size_t first_stage_table_size = 29;
constexpr std::size_t second_stage_table_size = 180;

// First-sample codes: 13 values that fill the code space exactly.
extern const std::array<std::uint8_t, first_stage_table_size * canon_table_sets> first_tree_tables;
// Run/size codes for the other 63 positions: 162 counted codes, then two spare values.
extern const std::array<std::uint8_t, second_stage_table_size * canon_table_sets> second_tree_tables;

// Set `set` (0 to 2) of each stage.
std::span<const std::uint8_t> first_stage_table(int set);
std::span<const std::uint8_t> second_stage_table(int set);

}  // namespace rawvane
