// What the program says about itself: the usage text, the help and the version.
#pragma once

#include <cstdio>

namespace rawvane {

// The usage text, with the defaults of the options that have one.
void print_usage(std::FILE* stream, const char* program);

// --help and --version write to standard output. Each returns the exit status:
// 0, or 1 when standard output could not take the text.
int print_help(const char* program);
int print_version();

}  // namespace rawvane
