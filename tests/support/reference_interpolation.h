// First interpolation written out pixel by pixel, exactly as the algorithm
// reads: the reference the fast, banded version must match byte for byte.
#pragma once

#include "common/conversion.h"

namespace rawvane::testing {

// Interpolates the conversion's `image` from a copy of its samples.
void reference_interpolate(conversion& job);

}  // namespace rawvane::testing
