#include "decode/block_decoder.h"

#include <algorithm>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/bit_reader.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"

namespace rawvane {

namespace {

constexpr int block_size = 64;
constexpr int last_position = block_size - 1;
constexpr std::int32_t row_start_value = 512;
constexpr int end_of_block = 0x00;
constexpr int skip_position = 0xFF;

// State of the stream since its reset; one stream may be decoded in any number of calls.
std::uint32_t sample_count = 0;
std::int32_t dc_carry = 0;
std::int32_t parity_predictors[2] = {row_start_value, row_start_value};

// Table-driven decoding over the two trees, kept in step with them.
huff_lookup first_lookup;
huff_lookup second_lookup;

// The predictors are not limited, and a damaged stream can push them (and
// `dc_carry`) past 32 bits; they wrap, and only their low 16 bits are output.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The low nibble of a value is the size of the difference after its code; the skip
// value 0xFF has none.
int difference_size(int value) { return value == skip_position ? 0 : value & 15; }

// The first position of the block starting at stream index `first` (a multiple of 64)
// at which a sensor row starts, or block_size when none does. Index 0 of the stream
// is always a row start; with no positive row length (no sensor size known) the
// stream is read as one endless row. The indices are taken as signed 32-bit numbers,
// and a block never straddles a change of sign, since 2^31 is a multiple of 64.
int first_row_start(std::uint32_t first) {
    const std::int32_t width = camera.sensor_width;
    if (width <= 0) return first == 0 ? 0 : block_size;
    const std::int32_t remainder = static_cast<std::int32_t>(first) % width;
    // The distance to the next multiple of the width, the remainder taken as the positive one.
    const std::int32_t ahead = remainder == 0 ? 0 : (remainder > 0 ? width - remainder : -remainder);
    return ahead < block_size ? static_cast<int>(ahead) : block_size;
}

void decode_differences(std::int32_t (&difference)[block_size], local_bits& bits) {
    const huff_lookup* tree = &first_lookup;
    // Every code moves at least one position on, so a block ends after at most 64 codes.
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
        difference[target] = d;
        if (target == last_position) return;
        position = target + 1;
        tree = &second_lookup;
    }
}

void decode_block(std::uint16_t* out, local_bits& bits) {
    std::int32_t difference[block_size] = {};
    decode_differences(difference, bits);
    // The first differences are themselves coded as changes from block to block.
    dc_carry = wrapping_add(dc_carry, difference[0]);
    difference[0] = dc_carry;
    const std::int32_t width = camera.sensor_width;
    // The predictors stay in registers over each run of samples between row starts.
    std::int32_t even = parity_predictors[0];
    std::int32_t odd = parity_predictors[1];
    for (int k = 0, next_row = first_row_start(sample_count); k < block_size;) {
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
    parity_predictors[0] = even;
    parity_predictors[1] = odd;
    sample_count += block_size;
}

}  // namespace

void decode_blocks(std::uint16_t* buffer, std::int32_t count) {
    if (!buffer) {
        sample_count = 0;
        dc_carry = 0;
        input_file.seek(count);
        get_bits(-1);
        return;
    }
    first_lookup.keep_up_with(first_tree, difference_size);
    second_lookup.keep_up_with(second_tree, difference_size);
    local_bits bits;
    for (std::int32_t block = 0; block < count; ++block)
        decode_block(buffer + std::size_t{block_size} * static_cast<std::size_t>(block), bits);
    bits.store();
}

}  // namespace rawvane
