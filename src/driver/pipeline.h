// The conversion of one input file, from identification to the written output.
#pragma once

namespace rawvane {

// Lowers every channel value of `image` by `camera.black`, with 0 as the floor.
void subtract_black();

// Converts one file argument. Failures are reported and the file is skipped;
// only failed allocations end the run.
void convert_file(const char* path);

}  // namespace rawvane
