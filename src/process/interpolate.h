// Fills in the missing mosaic colours of every pixel inside a 4-pixel border.
#pragma once

#include <cstdint>
#include <functional>

#include "common/status.h"

namespace rawvane {

// Reads only `image_copy`, writes only `image`.
status first_interpolate();

// Work on rows as soon as interpolation has finished them, while they are still
// in the cache: `begin(pieces)` comes first, then `row(piece, row)` for every
// interior row of `image`, from the thread that interpolated it. The calls of
// one piece (0 to pieces - 1) come from one thread at a time, so each piece can
// keep state of its own without locks.
struct finished_rows {
    std::function<void(int pieces)> begin;
    std::function<void(int piece, int row)> row;
};

// The same picture as `first_interpolate` over a copy of `image`, computed in
// `image` alone: each band of rows keeps the original samples it still needs
// in a small window, so no second pixel buffer is needed. Every sample read is
// first less `black`, as the black level's subtraction beforehand would leave
// it, so that the subtraction costs no pass of its own; the pixels of the
// border, which nothing written out reads, keep their samples as loaded.
// Every interior row is handed to `after`, when given, once it is final.
status interpolate_in_place(std::int32_t black, const finished_rows* after = nullptr);

// The work of `first_interpolate` for the interior pixels of rows [first_row, end_row)
// only; rows outside the interior are skipped. Bands never read what another band
// writes, so any split of the rows gives the same picture as one call over all of them.
status interpolate_rows(int first_row, int end_row);

}  // namespace rawvane
