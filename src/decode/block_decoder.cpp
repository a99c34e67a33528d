// Placeholder until this stage is built.
#include "decode/block_decoder.h"
namespace rawvane { void decode_blocks(std::uint16_t*, std::int32_t) {} }
