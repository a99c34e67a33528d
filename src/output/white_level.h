// The automatic white level of the 24-bit writer.
#pragma once

#include <cstdint>

namespace rawvane {

// The magnitude that maps to full brightness for the current `image`: the top
// of the brightest 64-wide magnitude bin at which more than 1 % of the picture
// lies at or above it, but never less than 512.
std::int32_t white_level();

}  // namespace rawvane
