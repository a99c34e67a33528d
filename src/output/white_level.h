// The automatic white level of the 24-bit writer.
#pragma once

#include <cstdint>

#include "process/interpolate.h"

namespace rawvane {

// The magnitude that maps to full brightness for the current `image`: the top
// of the brightest 64-wide magnitude bin at which more than 1 % of the picture
// lies at or above it, but never less than 512.
std::int32_t white_level();

// Counting while interpolation finishes the rows, still in the cache: hand these
// to `interpolate_in_place`, and the next `white_level()` takes the counts made
// then instead of a pass over the picture of its own.
const finished_rows& white_level_counting();

// Drops counts that no `white_level()` took, so that they never pass to another picture.
void drop_counted_white_level();

}  // namespace rawvane
