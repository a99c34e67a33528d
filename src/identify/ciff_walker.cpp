// Placeholder until this stage is built.
#include "identify/walkers.h"
namespace rawvane { void parse_ciff(std::int32_t, std::int32_t) {} }
