#include "decode/block_decoder.h"

#include "common/input_file.h"
#include "common/state.h"
#include "decode/bit_reader.h"
#include "decode/block_codes.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"

namespace rawvane {

namespace {

// State of the stream since its reset; one stream may be decoded in any number of calls.
std::uint32_t sample_count = 0;
std::int32_t dc_carry = 0;
std::int32_t parity_predictors[2] = {row_start_value, row_start_value};

// Table-driven decoding over the two trees, kept in step with them.
huff_lookup first_lookup;
huff_lookup second_lookup;

void decode_block(std::uint16_t* out, local_bits& bits) {
    std::int32_t difference[block_size] = {};
    decode_block_differences(first_lookup, second_lookup, bits, difference);
    // The first differences are themselves coded as changes from block to block.
    dc_carry = wrapping_add(dc_carry, difference[0]);
    difference[0] = dc_carry;
    rebuild_block(difference, sample_count, camera.sensor_width, parity_predictors, out);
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
    first_lookup.keep_up_with(first_tree, block_difference_size);
    second_lookup.keep_up_with(second_tree, block_difference_size);
    local_bits bits;
    for (std::int32_t block = 0; block < count; ++block)
        decode_block(buffer + std::size_t{block_size} * static_cast<std::size_t>(block), bits);
    bits.store();
}

}  // namespace rawvane
