// Camera identification: opens a file, walks its container and matches the model.
#pragma once

#include "common/conversion.h"
#include "common/status.h"
#include "identify/walk_limits.h"

namespace rawvane {

// Opens `path` as the conversion's input, fills its `camera` and leaves the
// input where the camera's loader expects it. On failure the input may still
// be open. The container walk keeps within `limits`.
status open_and_identify(conversion& job, const char* path, const walk_limits& limits = {});

// The same for a conversion whose input is already open (held in memory by the
// caller). `walk`, when given, receives the work the container walk did (all
// zero when no walker ran).
status identify_input(conversion& job, const walk_limits& limits = {}, walk_report* walk = nullptr);

// `identify_input` for an input opened from a file, which the system may fail
// to read: that is reported as the file not opened, with what it set taken back.
status identify_read(conversion& job, const walk_limits& limits = {});

}  // namespace rawvane
