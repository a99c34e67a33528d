// Fills in the missing mosaic colours of every pixel inside a 4-pixel border.
#pragma once

namespace rawvane {

// Reads only `image_copy`, writes only `image`.
void first_interpolate();

}  // namespace rawvane
