// One block of the Canon compressed stream, in the two steps every decoder of
// it takes: the codes of the block, read into its 64 differences, and the
// samples rebuilt from them with the two parity chains.
#pragma once

#include <algorithm>
#include <cstdint>

#include "decode/huffman_lookup.h"

namespace rawvane {

constexpr int block_size = 64;
// Both chains start from this at every sensor row.
constexpr std::int32_t row_start_value = 512;

// The low nibble of a value is the size of the difference after its code; the
// skip value 0xFF has none.
inline int block_difference_size(int value) { return value == 0xFF ? 0 : value & 15; }

// The predictors are not limited, and a damaged stream can push them (and the
// carried first difference) past 32 bits; they wrap, and only their low 16
// bits are output.
inline std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Reads the codes of one block into `difference` (64 of them, all 0 on entry):
// the first code through `first`, the others through `second`. Every code moves
// at least one position on, so a block ends after at most 64 codes.
template <typename Bits, typename Difference>
[[gnu::always_inline]] inline void decode_block_differences(const huff_lookup& first, const huff_lookup& second, Bits& bits,
                              Difference* difference) {
    constexpr int end_of_block = 0x00;
    constexpr int skip_position = 0xFF;
    constexpr int last_position = block_size - 1;
    const huff_lookup* tree = &first;
    for (int position = 0;;) {
        // The difference bits are consumed with the code, also when the position they
        // name lies past the block and they are dropped.
        const auto [value, d] = tree->decode(bits);
        if (position != 0 && value == end_of_block) return;
        // The skip value moves no position on; any other value by its high nibble.
        const int target = position + (value == skip_position ? 0 : value >> 4);
        if (target > last_position) return;
        // A value without difference bits stores its difference of 0 where nothing
        // was stored yet, since the positions only grow: no need to tell the cases apart.
        difference[target] = static_cast<Difference>(d);
        if (target == last_position) return;
        position = target + 1;
        tree = &second;
    }
}

// The first position of the block starting at stream index `first` (a multiple of 64)
// at which a sensor row of `width` samples starts, or block_size when none does.
// Index 0 of the stream is always a row start; with no positive row length (no
// sensor size known) the stream is read as one endless row. The indices are taken
// as signed 32-bit numbers, and a block never straddles a change of sign, since
// 2^31 is a multiple of 64.
inline int first_row_start(std::uint32_t first, std::int32_t width) {
    if (width <= 0) return first == 0 ? 0 : block_size;
    const std::int32_t remainder = static_cast<std::int32_t>(first) % width;
    // The distance to the next multiple of the width, the remainder taken as the positive one.
    const std::int32_t ahead = remainder == 0 ? 0 : (remainder > 0 ? width - remainder : -remainder);
    return ahead < block_size ? static_cast<int>(ahead) : block_size;
}

// The samples of the block that starts at stream index `first`, from its
// differences (the first already turned into the carried sum) and the chains
// as the block before left them; `chains` is left as this block leaves it.
inline void rebuild_block(const std::int32_t* difference, std::uint32_t first, std::int32_t width,
                          std::int32_t (&chains)[2], std::uint16_t* out) {
    // The chains stay in registers over each run of samples between row starts.
    std::int32_t even = chains[0];
    std::int32_t odd = chains[1];
    for (int k = 0, next_row = first_row_start(first, width); k < block_size;) {
        if (k == next_row) {
            even = odd = row_start_value;
            next_row = width > 0 && width < block_size - k ? k + width : block_size;
        }
        const int end = std::min(next_row, block_size);
        if (k & 1) {
            odd = wrapping_add(odd, difference[k]);
            out[k] = static_cast<std::uint16_t>(odd);
            ++k;
        }
        for (; k + 1 < end; k += 2) {
            even = wrapping_add(even, difference[k]);
            odd = wrapping_add(odd, difference[k + 1]);
            out[k] = static_cast<std::uint16_t>(even);
            out[k + 1] = static_cast<std::uint16_t>(odd);
        }
        if (k < end) {
            even = wrapping_add(even, difference[k]);
            out[k] = static_cast<std::uint16_t>(even);
            ++k;
        }
    }
    chains[0] = even;
    chains[1] = odd;
}

}  // namespace rawvane
