// First interpolation written out pixel by pixel, exactly as the algorithm
// reads: the reference the fast, banded version must match byte for byte.
#pragma once

namespace rawvane::testing {

// Interpolates `image` of the shared test conversion from a copy of its samples.
void reference_interpolate();

}  // namespace rawvane::testing
