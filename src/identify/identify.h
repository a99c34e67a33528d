// Camera identification: opens a file, walks its container and matches the model.
#pragma once

namespace rawvane {

// Fills `camera` and leaves `input_file` open where the camera's loader expects it.
// On failure a message has been written; `input_file` may still be open.
bool open_and_identify(const char* path);

// The same for a file already open in `input_file` (held in memory by the
// caller); `path` names it in messages.
bool identify_input(const char* path);

}  // namespace rawvane
