// The bit reader shared by the compressed formats: most significant bit of
// each byte first, optionally dropping the byte that follows every 0xFF.
#pragma once

#include <cstdint>

namespace rawvane {

// n = 0: returns 0, reads nothing. n = -1: resets and refills from the current
// position of `input_file`. 1 <= n <= 25: the next n bits, first bit highest.
// Past the end of the file the stream goes on as one bits.
std::uint32_t get_bits(int n);

}  // namespace rawvane
