// Outputs are written to a temporary file beside the final name and renamed
// over it only once the whole picture is written, so that a failed or
// interrupted conversion leaves neither a half-written file nor a lost earlier one.
#pragma once

#include <cstdio>

namespace rawvane {

// Installs the handlers that remove a pending temporary file on SIGINT,
// SIGTERM and early exits. Call once at start.
void install_output_cleanup();

// Opens a temporary file for `final_name`. Returns null with errno set on failure.
std::FILE* begin_output(const char* final_name);

// Flushes, checks and closes the stream of `begin_output`, then renames it to
// its final name. On failure the temporary file is removed, errno describes
// the failure and false is returned.
bool finish_output(std::FILE* stream, bool writer_failed);

// Flushes standard output and reports whether every write to it succeeded.
bool finish_stdout(bool writer_failed);

}  // namespace rawvane
