// Fills in the missing mosaic colours of every pixel inside a 4-pixel border.
#pragma once

namespace rawvane {

// Reads only `image_copy`, writes only `image`.
void first_interpolate();

// The same work for the interior pixels of rows [first_row, end_row) only; rows outside the
// interior are skipped. Bands never read what another band writes, so any split of the rows
// gives the same picture as one call over all of them.
void interpolate_rows(int first_row, int end_row);

}  // namespace rawvane
