// Decoder of the Canon compressed stream: 64-sample blocks of differences
// rebuilt with two parity predictors that restart at every sensor row.
#pragma once

#include <cstdint>

namespace rawvane {

// With `buffer` null: reset at file offset `count`. Otherwise decode the next
// `count` blocks into buffer[0] to buffer[64 * count - 1].
void decode_blocks(std::uint16_t* buffer, std::int32_t count);

}  // namespace rawvane
