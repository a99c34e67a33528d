// The conversion of one input file, from identification to the written output.
#pragma once

namespace rawvane {

// Lowers every channel value of `image` by `camera.black`, with 0 as the floor.
void subtract_black();

// The stages of one conversion, for callers that hold the input in memory.
// Allocates the pixel buffers and runs the camera's loader on `input_file`
// (which it closes); false when the loader refused the file.
bool load_image(const char* path);
// Black subtraction and the interpolation, both in `image`.
void prepare_image();
void release_image();

// Converts one file argument. Failures are reported and the file is skipped;
// only failed allocations end the run.
void convert_file(const char* path);

}  // namespace rawvane
