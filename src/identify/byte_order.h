// Multi-byte reads in the byte order named by the file's first two bytes.
#pragma once

#include <cstdint>

#include "common/input_file.h"

namespace rawvane {

// 0x4d4d ("MM") reads the first byte as the most significant; anything else
// as the least significant. A byte past the end of the file counts as 0xFF.
std::uint16_t get_u16(input_stream& stream);
std::uint32_t get_u32(input_stream& stream);

// CIFF header length: the file offset of the root heap.
extern std::int32_t header_length;

}  // namespace rawvane
