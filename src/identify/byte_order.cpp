// Placeholder until this stage is built.
#include "identify/byte_order.h"
namespace rawvane {
std::int32_t header_length = 0;
std::uint16_t get_u16(input_stream&) { return 0; }
std::uint32_t get_u32(input_stream&) { return 0; }
}
