// The conversion of one input file, from identification to the written output.
#pragma once

#include "common/conversion.h"
#include "common/status.h"
#include "driver/load_limits.h"
#include "driver/session.h"

namespace rawvane {

// Lowers every channel value of `image` by `camera.black`, with 0 as the floor.
void subtract_black(conversion& job);

// The stages of one conversion, for callers that hold the input in memory.
// Allocates the pixel buffer and runs the camera's loader on the input (which
// it closes), and returns what the loader did (a file cut short among it).
// A picture above the limits' budget is cut to its first rows before loading.
status load_image(conversion& job, const char* path, const load_limits& limits = {});
// Black subtraction and the interpolation, both in `image`; for the 24-bit
// writer the white level is measured on the way.
status prepare_image(conversion& job);

// Converts one file argument and reports what happened to it: a file that
// cannot be converted is skipped; a failed allocation ends the run. Its output
// is refused when an earlier file of the run wrote it, and noted when written.
// The file starts from what the one before it left in `run`, and leaves its own there.
status convert_file(session& run, const char* path);

}  // namespace rawvane
