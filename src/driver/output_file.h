// Outputs are written to a temporary file beside the final name and renamed
// over it only once the whole picture is written, so that a failed or
// interrupted conversion leaves neither a half-written file nor a lost earlier one.
#pragma once

#include <cstdio>

#include "common/status.h"

namespace rawvane {

// Installs the handlers that remove a pending temporary file on SIGINT and
// SIGTERM. Call once at start.
void install_output_cleanup();

// Opens a temporary file for `final_name` into `stream`.
status begin_output(const char* final_name, std::FILE*& stream);

// Flushes, checks and closes the stream of `begin_output`, then renames it to
// its final name. `written` is what the writer returned. On failure the
// temporary file is removed and the failure returned.
status finish_output(std::FILE* stream, const status& written);

// Closes the stream of `begin_output` and removes its temporary file.
void abandon_output(std::FILE* stream);

// Flushes standard output after the writer that returned `written`, and says
// whether every write to it succeeded.
status finish_stdout(const status& written);

}  // namespace rawvane
