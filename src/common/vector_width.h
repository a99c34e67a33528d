// Whether loops built for wider vectors may run.
#pragma once

namespace rawvane {

// True when the processor has AVX2 and RAWVANE_SIMD is not 0 in the environment.
// Loops built both ways give the same results; the switch only chooses the speed.
bool wide_vectors();

// Builds a function for AVX2 where the compiler targets x86-64 (elsewhere it is
// built like any other); its inline callees are built the same way inside it.
// Only call it where `wide_vectors()` holds.
#if defined(__x86_64__)
#define RAWVANE_WIDE_TARGET __attribute__((target("avx2")))
#else
#define RAWVANE_WIDE_TARGET
#endif

}  // namespace rawvane
