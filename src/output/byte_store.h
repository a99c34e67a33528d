// Storing multi-byte numbers into output buffers in a fixed byte order.
#pragma once

#include <cstdint>

namespace rawvane {

inline void store_u16_be(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

inline void store_u16_le(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void store_u32_be(std::uint8_t* at, std::uint32_t value) {
    store_u16_be(at, static_cast<std::uint16_t>(value >> 16));
    store_u16_be(at + 2, static_cast<std::uint16_t>(value));
}

}  // namespace rawvane
