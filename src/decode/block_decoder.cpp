#include "decode/block_decoder.h"

#include <algorithm>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/bit_reader.h"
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

// The predictors are not limited, and a damaged stream can push them (and
// `dc_carry`) past 32 bits; they wrap, and only their low 16 bits are output.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The `size` bits s r: +(2^(size-1) + r) when s is 1, r - (2^size - 1) when it is 0.
std::int32_t read_difference(int size) {
    std::uint32_t sign = get_bits(1);
    auto rest = static_cast<std::int32_t>(get_bits(size - 1));
    if (sign) return (std::int32_t{1} << (size - 1)) + rest;
    return rest - ((std::int32_t{1} << size) - 1);
}

// Index 0 of the stream is always a row start; with no positive row length
// (no sensor size known) the stream is read as one endless row.
bool is_row_start(std::uint32_t index) {
    if (camera.sensor_width <= 0) return index == 0;
    return static_cast<std::int32_t>(index) % camera.sensor_width == 0;
}

void decode_differences(std::int32_t (&difference)[block_size]) {
    const huff_node* tree = first_tree;
    // Every code moves at least one position on, so a block ends after at most 64 codes.
    for (int position = 0;;) {
        int value = walk_tree(tree);
        if (position != 0 && value == end_of_block) return;
        int target = position;
        if (value != skip_position) {
            target = position + (value >> 4);
            if (int size = value & 15) {
                std::int32_t d = read_difference(size);
                if (target > last_position) return;
                difference[target] = d;
            }
        }
        if (target >= last_position) return;
        position = target + 1;
        tree = second_tree;
    }
}

void decode_block(std::uint16_t* out) {
    std::int32_t difference[block_size] = {};
    decode_differences(difference);
    // The first differences are themselves coded as changes from block to block.
    dc_carry = wrapping_add(dc_carry, difference[0]);
    difference[0] = dc_carry;
    for (int k = 0; k < block_size; ++k) {
        if (is_row_start(sample_count + static_cast<std::uint32_t>(k)))
            std::fill(std::begin(parity_predictors), std::end(parity_predictors), row_start_value);
        std::int32_t& predictor = parity_predictors[k & 1];
        predictor = wrapping_add(predictor, difference[k]);
        out[k] = static_cast<std::uint16_t>(predictor);
    }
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
    for (std::int32_t block = 0; block < count; ++block) decode_block(buffer + std::size_t{block_size} * static_cast<std::size_t>(block));
}

}  // namespace rawvane
