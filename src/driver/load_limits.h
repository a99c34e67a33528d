// How much of a picture a conversion loads. A run loads every row of every
// picture; the fuzz harness sets a budget, so that an input costs a dozen or so
// rows' work under the sanitizers and still goes through its camera's loader,
// the interpolation, the colour conversion and a writer.
#pragma once

#include <cstdint>

namespace rawvane {

struct load_limits {
    // A picture of more pixels than this keeps only its first rows that fit
    // in it, and never fewer than `least_rows_kept`. 0 or less: no limit.
    std::int64_t max_pixels = 0;
    // Enough rows for the interpolation to finish some inside its border.
    static constexpr int least_rows_kept = 12;
};

}  // namespace rawvane
