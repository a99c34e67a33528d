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

// Calls `loop(args...)`, a loop over many values, built for AVX2 when `wide`
// (from `speed_settings`) holds and for the baseline otherwise. The loop is
// declared RAWVANE_VECTOR_LOOP, so that each build takes a copy of its own.
#define RAWVANE_VECTOR_LOOP [[gnu::always_inline]] inline
template <auto loop, typename... Args>
void run_vector_loop(bool wide, Args&&... args) {
    if (wide)
        run_wide<loop>(static_cast<Args&&>(args)...);
    else
        run_baseline<loop>(static_cast<Args&&>(args)...);
}

}  // namespace rawvane
