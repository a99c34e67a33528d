// The conversion of one input file, from identification to the written output.
#pragma once

#include "common/conversion.h"
#include "common/status.h"
#include "driver/held_stream.h"
#include "driver/load_limits.h"
#include "driver/output_file.h"
#include "driver/output_name.h"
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

// The steps of one file argument, which `convert_file` takes in turn and a
// batch spreads over threads. Each returns what happened; the first that fails
// ends the file.
//
// Identifies the file and refuses it when an earlier file of the run wrote its
// output. On failure the input is closed.
status start_file(conversion& job, const char* path, const walk_limits& limits,
                  const written_outputs& written_this_run, output_name_text& output_name);
// Loads the identified file and prepares its picture; `loaded` receives the
// loader's own status (a file cut short among it).
status make_picture(conversion& job, const char* path, const output_name_text& output_name, status& loaded);
// Writes the picture: to standard output, or to a temporary file, closed, that
// `out` holds for `place_picture` (with `new_file_mode` unless it replaces a
// file). Releases the pixels.
status write_picture(conversion& job, const char* path, output_name_text& output_name, mode_t new_file_mode,
                     output_file& out);
// With -c, in a batch: writes the picture as `write_picture` writes it to
// standard output, but into `held`, which keeps it in memory, so that several
// files can be written at once. Releases the pixels.
status write_picture_held(conversion& job, output_name_text& output_name, held_stream& held);
// Sends a picture of `write_picture_held` to standard output, in its file's turn.
status send_held_picture(held_stream& held);
// What a step comes to when an allocation inside it failed (a loader's or
// writer's own memory, on any of its threads): its unfinished output removed,
// and the same failed allocation a pixel buffer's would give.
status out_of_memory(output_file& out);
// Renames the temporary file of `out`, when there is one, to its destination
// and notes the output as written.
status place_picture(output_file& out, written_outputs& written_this_run);
// What the file comes to: its loader's status, unless a later step failed.
status file_result(const status& loaded, const status& result);
// Writes the file's message for `result`, if it has one, to `job.messages`.
void report_file(const conversion& job, const char* path, const output_name_text& output_name,
                 const status& result);

// Converts one file argument and reports what happened to it: a file that
// cannot be converted is skipped; a failed allocation ends the run. Its output
// is refused when an earlier file of the run wrote it, and noted when written.
// The file starts from what the one before it left in `run`, and leaves its own there.
status convert_file(session& run, const char* path);

}  // namespace rawvane
