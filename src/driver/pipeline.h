// The conversion of one input file, from identification to the written output.
#pragma once

#include "common/status.h"

namespace rawvane {

// Lowers every channel value of `image` by `camera.black`, with 0 as the floor.
void subtract_black();

// The stages of one conversion, for callers that hold the input in memory.
// Allocates the pixel buffers and runs the camera's loader on `input_file`
// (which it closes), and returns what the loader did.
status load_image(const char* path);
// Black subtraction and the interpolation, both in `image`.
status prepare_image();
void release_image();

// Converts one file argument and reports what happened to it: a file that
// cannot be converted is skipped; a failed allocation ends the run.
status convert_file(const char* path);

}  // namespace rawvane
