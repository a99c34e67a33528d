// First interpolation written out pixel by pixel, exactly as the algorithm
// reads: the reference the fast, banded version must match byte for byte.
#pragma once

namespace rawvane::testing {

// Reads only `image_copy`, writes only `image`.
void reference_interpolate();

}  // namespace rawvane::testing
