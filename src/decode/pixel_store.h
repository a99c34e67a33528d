// Storing a loaded sample into `image`. A loader writes each pixel in its own
// colour's channel only, into an image that starts zeroed, so the pixel's other
// channels are 0 and the whole pixel can be written in one store: loops then
// work on several pixels at once, and fresh memory takes whole pixels in place
// of scattered two-byte writes.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/state.h"

namespace rawvane {

// Where channel `channel` lies in a pixel read as one 64-bit number.
inline int channel_shift(int channel) {
    return 16 * (std::endian::native == std::endian::little ? channel : 3 - channel);
}

// The shifts of the colours of a row's even and odd columns.
inline std::array<int, 2> row_channel_shifts(const camera_info& camera, int row) {
    return {channel_shift(camera.cfa_color(row, 0)), channel_shift(camera.cfa_color(row, 1))};
}

// The pixel holding `value` at `shift` (from `channel_shift`) and 0 in its other channels.
inline void store_sole_sample(pixel& out, int shift, std::uint16_t value) {
    const std::uint64_t whole = std::uint64_t{value} << shift;
    std::memcpy(out, &whole, sizeof whole);
}

// The average masked sample on the 14-bit scale, `scale` turning a sample onto
// it, remainder dropped; 0 when no sample was meant to be masked.
inline std::int32_t average_black(std::int64_t sum, std::int64_t scale, std::int64_t divisor) {
    if (divisor <= 0) return 0;
    return static_cast<std::int32_t>(sum * scale / divisor);
}

}  // namespace rawvane
