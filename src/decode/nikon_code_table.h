// The prefix code of the Nikon compressed form: each code's value is the bit
// length of the difference that follows it.
#pragma once

#include <cstdint>

namespace rawvane {

// 16 counts of code lengths 1 to 16, then the leaf values in code order. The
// code space is complete and the longest difference has 12 bits.
inline constexpr std::uint8_t nikon_code_table[30] = {
    0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0,
    5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0,
};

}  // namespace rawvane
