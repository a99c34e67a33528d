// The command line: options before the first file name set `options`.
#pragma once

#include <cstdint>

#include "common/state.h"

namespace rawvane {

// What reading the options leaves to do.
struct options_read {
    int first_file;   // index of the first file argument; argc when there is none
    int exit_status;  // the run ends here with this status (help, version, an error); -1 to go on
};

// Reads the options from argv[1] on into `options`. Errors are reported before returning.
options_read read_options(int argc, char** argv, conversion_options& options);

// The leading numeric part of a value, or 0 when it has none. Integers
// saturate at the ends of the signed 32-bit range; only decimal text is read.
std::int32_t parse_int_value(const char* text);
double parse_double_value(const char* text);

}  // namespace rawvane
