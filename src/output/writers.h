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

// As `write_ppm`, and sets `exact_pixels` to the pixels of the picture whose
// gamma term took the exact path, the power function: all of them where the
// fast gamma is off, else those whose bytes the approximation could not settle.
status write_ppm_counting_exact(const conversion& job, std::FILE* out, std::int64_t& exact_pixels);

}  // namespace rawvane
