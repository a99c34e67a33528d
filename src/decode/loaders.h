// The per-camera raw loaders. Each fills one channel of every pixel of `image`
// from `input_file` on the 14-bit scale and leaves the black level in `camera.black`.
#pragma once

namespace rawvane {

void ps600_read_crw();
void a5_read_crw();
void a50_read_crw();
void pro70_read_crw();
void pro90_read_crw();
void g1_read_crw();
void g2_read_crw();
void d30_read_crw();
void nikon_d1x_read_crw();

}  // namespace rawvane
