// What holds for every file of a run.
#pragma once

#include "common/conversion.h"
#include "common/state.h"
#include "driver/output_file.h"
#include "driver/written_outputs.h"
#include "identify/walk_limits.h"

namespace rawvane {

struct session {
    conversion_options options;
    // Read from the environment once, when the run starts.
    speed_settings speed = speed_settings::from_environment();
    // What the last file converted leaves to the next.
    carried_over carried;
    // The mode of an output that replaces no file, from the umask at start.
    mode_t new_file_mode = mode_for_new_files();
    // What a container walk may cost.
    walk_limits limits;
    // The outputs the run has written.
    written_outputs written;
};

}  // namespace rawvane
