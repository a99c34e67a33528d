// The output writers. Each writes the picture inside the border of the
// conversion's `image` to an open stream, which it does not close.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/conversion.h"
#include "common/status.h"

namespace rawvane {

// A write the stream refused comes back as an output failure with its system
// error; the stream's own error state stays for the driver to see as well.
status write_ppm(const conversion& job, std::FILE* out);
status write_psd(const conversion& job, std::FILE* out);
status write_png(const conversion& job, std::FILE* out);

// What the 24-bit writer's fast paths did, for the tests and the benchmark
// that show they were taken: the bytes are the same either way.
struct ppm_counts {
    // Pixels of the picture whose gamma term took the exact path, the power
    // function: all of them where the fast gamma is off, else those whose bytes
    // the approximation could not settle.
    std::int64_t exact_pixels = 0;
    // Bands of rows written at their place in the file by the threads that
    // converted them; 0 where one thread wrote every row in order.
    int bands_in_place = 0;
};

// As `write_ppm`, counting into `counts`.
status write_ppm_counting(const conversion& job, std::FILE* out, ppm_counts& counts);

}  // namespace rawvane
