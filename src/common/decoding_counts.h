// How one file's raw data were decoded, for the tests that show each fast path
// was taken where it should be: the pixels are the same either way, so only
// these counts tell. They are counted per segment, per load or where a fast
// path is left, never in a hot loop.
#pragma once

#include <cstdint>

namespace rawvane {

struct decoding_counts {
    // Segments of the compressed stream decoded at once; 1 where one decoder read it.
    int segments = 1;
    // Runs of the decoding taken from segments, one after the other.
    int pieces = 1;
    // Segments whose decoding the true one met, and took its codes from.
    int meetings = 0;
    // Refills of the hot-loop bit readers that took their bytes one at a time,
    // not in one word: at 0xFF bytes of a stuffed stream and near the end.
    std::int64_t bytewise_refills = 0;
};

}  // namespace rawvane
