// The name of an output: the input path with its extension replaced.
#pragma once

#include <climits>
#include <cstddef>

namespace rawvane {

// As long as a path the system takes.
constexpr std::size_t output_name_size = PATH_MAX;
using output_name_text = char[output_name_size];

// Fills `output_name` from the input path: the part from the last '.' of the
// last path component is replaced by `extension`, which is appended when that
// component has no '.'. With a `directory`, the name is that component in the
// directory instead. Returns false, leaving `output_name` empty, when the name
// would not fit in `output_name_size` - 1 characters.
bool make_output_name(const char* input_path, const char* extension, const char* directory,
                      output_name_text& output_name);

}  // namespace rawvane
