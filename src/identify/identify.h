// Camera identification: opens a file, walks its container and matches the model.
#pragma once

#include "common/status.h"
#include "identify/walk_limits.h"

namespace rawvane {

// Fills `camera` and leaves `input_file` open where the camera's loader expects it.
// On failure `input_file` may still be open.
status open_and_identify(const char* path);

// The same for a file already open in `input_file` (held in memory by the
// caller). `walk`, when given, receives the work the container walk did (all
// zero when no walker ran).
status identify_input(walk_report* walk = nullptr);

}  // namespace rawvane
