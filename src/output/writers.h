// The output writers. Each writes the picture inside the 4-pixel border of
// `image` to an open stream, which it does not close.
#pragma once

#include <cstdio>

namespace rawvane {

void write_ppm(std::FILE* out);
void write_psd(std::FILE* out);
void write_png(std::FILE* out);

}  // namespace rawvane
