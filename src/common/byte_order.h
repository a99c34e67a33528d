// Multi-byte reads in the byte order named by a file's first two bytes.
#pragma once

#include <cstdint>

#include "common/input_file.h"

namespace rawvane {

constexpr std::uint16_t little_endian_order = 0x4949;  // "II"
constexpr std::uint16_t big_endian_order = 0x4d4d;     // "MM"

// `order` 0x4d4d ("MM") reads the first byte as the most significant; anything
// else as the least significant. A byte past the end of the file counts as 0xFF.
std::uint16_t get_u16(input_stream& stream, std::uint16_t order);
std::uint32_t get_u32(input_stream& stream, std::uint16_t order);

}  // namespace rawvane
