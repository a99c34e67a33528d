#include "common/byte_order.h"

namespace rawvane {

namespace {

// A byte-at-a-time stream read at the end yields all bits set; the formats'
// readers were written around that value, so it is kept.
std::uint32_t next_byte(input_stream& stream) {
    int byte = stream.get_byte();
    return byte < 0 ? 0xFFu : static_cast<std::uint32_t>(byte);
}

std::uint32_t read_number(input_stream& stream, std::uint16_t order, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        std::uint32_t byte = next_byte(stream);
        value = order == big_endian_order ? (value << 8) | byte : value | (byte << (8 * i));
    }
    return value;
}

}  // namespace

std::uint16_t get_u16(input_stream& stream, std::uint16_t order) {
    return static_cast<std::uint16_t>(read_number(stream, order, 2));
}

std::uint32_t get_u32(input_stream& stream, std::uint16_t order) { return read_number(stream, order, 4); }

}  // namespace rawvane
