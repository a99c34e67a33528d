// Placeholder until this stage is built.
#include "decode/bit_reader.h"
namespace rawvane { std::uint32_t get_bits(int) { return 0; } }
