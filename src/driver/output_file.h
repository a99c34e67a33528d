// Outputs are written to a temporary file beside the final name and renamed
// over it only once the whole picture is written, so that a failed or
// interrupted conversion leaves neither a half-written file nor a lost earlier one.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

#include "common/status.h"

namespace rawvane {

// One output being written.
struct output_file {
    std::FILE* stream = nullptr;  // to the temporary file
    std::string destination;      // the name it gets: the output name, or the target of its links
    mode_t final_mode = 0644;
    int pending_slot = -1;
};

// The mode a newly created output gets: 0666 less the umask. Reading the umask
// sets it for a moment, so a run reads it once, at its start.
mode_t mode_for_new_files();

// Where an output of `final_name` lands: its links followed and its folder
// resolved, so that every name of one output gives the same text. Empty when
// the links or the folder cannot be resolved.
std::string landing_path(const char* final_name);

// Opens a temporary file for `final_name`. The finished file keeps the mode of
// the file it replaces, or gets `new_file_mode` when there is none.
status begin_output(const char* final_name, mode_t new_file_mode, output_file& output);

// Flushes, checks and closes the stream of `begin_output`. `written` is what
// the writer returned. On failure the temporary file is removed and the
// failure returned.
status close_output(output_file& output, const status& written);
// Renames the file that `close_output` closed to its destination; on failure
// it is removed. A batch closes each file as soon as its picture is written
// and renames it only in the file's turn.
status place_output(output_file& output);
// Removes the temporary file of an output that `close_output` closed.
void abandon_closed_output(const output_file& output);

// Closes the stream of `begin_output` and removes its temporary file.
void abandon_output(output_file& output);

// Flushes `stream`, standard output or a picture held in memory until its
// turn, after the writer that returned `written`, says whether every write to
// it succeeded, and clears its error for what is written to it next.
status finish_stream(std::FILE* stream, const status& written);

}  // namespace rawvane
