// Decoder of the Canon compressed stream: 64-sample blocks of differences
// rebuilt with two parity predictors that restart at every sensor row.
#pragma once

#include <cstdint>

#include "decode/bit_reader.h"
#include "decode/block_codes.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"

namespace rawvane {

class block_decoder {
public:
    // Decodes through `bits` with `trees` (which must outlive the decoder), in
    // sensor rows of `sensor_width` samples (none known: one endless row);
    // `tables` as `speed_settings` says.
    block_decoder(bit_reader& bits, const decoder_trees& trees, std::int32_t sensor_width, bool tables);

    // Starts the stream at file offset `offset`.
    void start(std::int32_t offset);

    // Decodes the next `count` blocks into buffer[0] to buffer[64 * count - 1].
    // One stream may be decoded in any number of calls.
    void decode(std::uint16_t* buffer, std::int32_t count);

private:
    bit_reader& bits_;
    std::int32_t sensor_width_;
    // State of the stream since its start.
    std::uint32_t sample_count_ = 0;
    std::int32_t dc_carry_ = 0;
    std::int32_t parity_predictors_[2] = {row_start_value, row_start_value};
    // Table-driven decoding over the two trees.
    huff_lookup first_lookup_;
    huff_lookup second_lookup_;
};

}  // namespace rawvane
