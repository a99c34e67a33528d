// Whether loops built for wider vectors may run.
#pragma once

namespace rawvane {

// True when the processor has AVX2 and RAWVANE_SIMD is not 0 in the environment.
// Loops built both ways give the same results; the switch only chooses the speed.
bool wide_vectors();

}  // namespace rawvane
