// The conversion of one input file, from identification to the written output.
#pragma once

#include "common/status.h"
#include "driver/written_outputs.h"

namespace rawvane {

// Lowers every channel value of `image` by `camera.black`, with 0 as the floor.
void subtract_black();

// The stages of one conversion, for callers that hold the input in memory.
// Allocates the pixel buffers and runs the camera's loader on `input_file`
// (which it closes), and returns what the loader did; a file cut short is
// named right away.
status load_image(const char* path);
// Black subtraction and the interpolation, both in `image`.
status prepare_image();
void release_image();

// Converts one file argument and reports what happened to it: a file that
// cannot be converted is skipped; a failed allocation ends the run. Its output
// is refused when an earlier file of the run wrote it, and noted when written.
status convert_file(const char* path, written_outputs& written_this_run);

}  // namespace rawvane
