// The command line: options before the first file name set `options`.
#pragma once

#include <cstdint>

namespace rawvane {

// Writes the usage text to standard error.
void print_usage(const char* program);

// Reads the options from argv[1] on. Returns the index of the first file
// argument (argc when there is none), or -1 after reporting an error.
int read_options(int argc, char** argv);

// The leading numeric part of a value, or 0 when it has none. Integers
// saturate at the ends of the signed 32-bit range; only decimal text is read.
std::int32_t parse_int_value(const char* text);
double parse_double_value(const char* text);

}  // namespace rawvane
