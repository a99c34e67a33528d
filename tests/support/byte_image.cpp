/*
 * Stores integers byte by byte through shifts, so the layout follows `big_endian` and not the
 * host's order; raw byte runs are copied unchanged whichever order is set.
 */
#include "support/byte_image.h"

#include <algorithm>

namespace rawvane::testing {

byte_image::byte_image(bool big_endian_order) : big_endian(big_endian_order) {}

void byte_image::put(std::size_t offset, std::uint32_t value, int width) {
    if (data.size() < offset + width) data.resize(offset + width);
    for (int i = 0; i < width; ++i) {
        // For 0x1234 at width 2, big-endian shifts by 8 then 0 and stores 12 34; little-endian
        // shifts by 0 then 8 and stores 34 12.
        int shift = big_endian ? 8 * (width - 1 - i) : 8 * i;
        data[offset + i] = static_cast<std::uint8_t>(value >> shift);
    }
}

void byte_image::u16(std::size_t offset, std::uint16_t value) { put(offset, value, 2); }

void byte_image::u32(std::size_t offset, std::uint32_t value) { put(offset, value, 4); }

void byte_image::bytes(std::size_t offset, std::span<const std::uint8_t> values) {
    if (data.size() < offset + values.size()) data.resize(offset + values.size());
    std::copy(values.begin(), values.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace rawvane::testing
