// Whether loops built for wider vectors may run.
#pragma once

namespace rawvane {

// Loops built both ways give the same results; `speed_settings::wide_vectors`
// only chooses the speed.

// Builds a function for AVX2 where the compiler targets x86-64 (elsewhere it is
// built like any other); its inline callees are built the same way inside it.
// Only call it where `speed_settings::wide_vectors` holds.
#if defined(__x86_64__)
#define RAWVANE_WIDE_TARGET __attribute__((target("avx2")))
#else
#define RAWVANE_WIDE_TARGET
#endif

template <auto loop, typename... Args>
RAWVANE_WIDE_TARGET void run_wide(Args&&... args) {
    loop(static_cast<Args&&>(args)...);
}
template <auto loop, typename... Args>
void run_baseline(Args&&... args) {
    loop(static_cast<Args&&>(args)...);
}

// Calls `wide_loop(args...)` built for AVX2 when `wide` (from `speed_settings`)
// holds, and `baseline_loop(args...)` built for the baseline otherwise: the same
// loop, or one whose fastest exact form differs with the vector width. The loops
// are declared RAWVANE_VECTOR_LOOP, so that each build takes a copy of its own.
#define RAWVANE_VECTOR_LOOP [[gnu::always_inline]] inline
template <auto wide_loop, auto baseline_loop, typename... Args>
void run_vector_loops(bool wide, Args&&... args) {
    if (wide)
        run_wide<wide_loop>(static_cast<Args&&>(args)...);
    else
        run_baseline<baseline_loop>(static_cast<Args&&>(args)...);
}

// The same loop in both builds.
template <auto loop, typename... Args>
void run_vector_loop(bool wide, Args&&... args) {
    run_vector_loops<loop, loop>(wide, static_cast<Args&&>(args)...);
}

}  // namespace rawvane
