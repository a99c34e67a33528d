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

}  // namespace rawvane
