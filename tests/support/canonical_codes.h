// Canonical prefix codes built from a code table (16 counts of code lengths
// 1 to 16, then the values in code order), the way JPEG derives its Huffman
// codes: codes of one length are consecutive numbers, shortest first, and the
// first code of each length is one more than the last code of the length
// before, shifted left by one bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rawvane::testing {

struct prefix_code {
    std::uint32_t bits = 0;  // the code, its first bit highest
    int length = 0;          // number of bits, 1 to 16
    std::uint8_t value = 0;
};

// One code per counted value, in table order.
std::vector<prefix_code> canonical_codes(std::span<const std::uint8_t> table);

// The 16-bit codes the counts leave unused, lowest first: every code from one
// past the last counted code (extended to 16 bits) up to 0xFFFF.
std::vector<std::uint32_t> unused_16_bit_codes(std::span<const std::uint8_t> table);

// The first code that carries `value`, if any.
std::optional<prefix_code> code_for(std::span<const prefix_code> codes, std::uint8_t value);

}  // namespace rawvane::testing
