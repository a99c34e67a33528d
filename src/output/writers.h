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

// Pixels of every PPM picture written so far that took the exact path of the
// gamma term, the power function: all of them where the fast gamma is off, else
// those whose bytes the approximation could not settle.
std::int64_t exact_gamma_pixels();

}  // namespace rawvane
