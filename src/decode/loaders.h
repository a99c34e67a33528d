// The per-camera raw loaders. Each fills one channel of every pixel of the
// conversion's `image` from its input on the 14-bit scale and leaves the black
// level in `camera.black`.
#pragma once

#include "common/conversion.h"
#include "common/status.h"

namespace rawvane {

status ps600_read_crw(conversion& job);
status a5_read_crw(conversion& job);
status a50_read_crw(conversion& job);
status pro70_read_crw(conversion& job);
status pro90_read_crw(conversion& job);
status g1_read_crw(conversion& job);
status g2_read_crw(conversion& job);
status d30_read_crw(conversion& job);
status nikon_d1x_read_crw(conversion& job);

// The decoder trees that the camera's loader will leave for later files, told
// from the identified file without loading it (the input's position stays):
// the Nikon compressed form builds its table into the first pool. For a run
// that identifies the next file before this one is loaded.
decoder_tables trees_after_loading(conversion& job);

}  // namespace rawvane
