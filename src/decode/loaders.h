// The per-camera raw loaders. Each fills one channel of every pixel of `image`
// from `input_file` on the 14-bit scale and leaves the black level in `camera.black`.
#pragma once

#include "common/status.h"

namespace rawvane {

status ps600_read_crw();
status a5_read_crw();
status a50_read_crw();
status pro70_read_crw();
status pro90_read_crw();
status g1_read_crw();
status g2_read_crw();
status d30_read_crw();
status nikon_d1x_read_crw();

}  // namespace rawvane
