/*
 * Decodes the stream block by block into samples, keeping the first-difference carry, the parity
 * chains and the sample index between calls, so start must come before the first decode.
 */
#include "decode/block_decoder.h"

namespace rawvane {

block_decoder::block_decoder(bit_reader& bits, const decoder_trees& trees, std::int32_t sensor_width, bool tables)
    : bits_(bits), sensor_width_(sensor_width) {
    first_lookup_.build(trees.first, block_difference_size, tables);
    second_lookup_.build(trees.second, block_difference_size, tables);
}

void block_decoder::start(std::int32_t offset) {
    // The parity chains need no reset here: index 0 counts as a row start, so rebuild_block sets
    // both to 512.
    sample_count_ = 0;
    dc_carry_ = 0;
    bits_.input().seek(offset);
    bits_.start();
}

void block_decoder::decode(std::uint16_t* buffer, std::int32_t count) {
    local_bits bits(bits_);
    for (std::int32_t block = 0; block < count; ++block) {
        std::int32_t difference[block_size] = {};
        decode_block_differences(first_lookup_, second_lookup_, bits, difference);
        // The first differences are themselves coded as changes from block to block.
        dc_carry_ = wrapping_add(dc_carry_, difference[0]);
        // Coded changes of 5 and then -2 give first differences of 5 and 3.
        difference[0] = dc_carry_;
        rebuild_block(difference, sample_count_, sensor_width_, parity_predictors_,
                      buffer + std::size_t{block_size} * static_cast<std::size_t>(block));
        // The unsigned index wraps at 2^32, a multiple of 64, so blocks stay aligned.
        sample_count_ += block_size;
    }
    bits.store();
}

}  // namespace rawvane
