// The arithmetic of first interpolation for one image row, laid out so that
// the compiler can keep several pixels in flight at once.
//
// Every value the interpolation reads is some pixel's own-colour sample, so a
// row is held as one 32-bit sample per column, even columns first and odd
// columns after them. Pixels of one column parity then have the same mosaic
// colour and the same neighbour structure, and their neighbours lie at fixed
// offsets in these planes.
#pragma once

#include <cstdint>

#include "common/state.h"

namespace rawvane {

// What one of the nine neighbours of a pixel adds to the sums.
struct neighbour_step {
    int row_offset;     // k: -1, 0, +1
    int column_offset;  // x: -1, 0, +1
    int color;          // the neighbour's mosaic colour, the channel it adds to
    bool estimate;      // a ratio estimate at weight 100, or else its own sample at `weight`
    std::int32_t weight;
};

// The neighbour structure shared by all pixels of one row phase (row mod 8) and column parity.
struct pixel_class {
    int color = 0;
    int step_count = 0;
    neighbour_step steps[9] = {};
    std::int32_t weight[4] = {};
    double reciprocal_weight[4] = {};  // 1 / weight, for exact division by multiplication
};

struct neighbour_plan {
    pixel_class classes[8][2];
    bool wide;  // the loops' AVX2 builds, rather than the baseline ones
};

// The plan for `camera.cfa_pattern`, with the AVX2 loops when `wide_vectors`
// (from `speed_settings`) holds, the baseline ones otherwise. Both give the same picture.
neighbour_plan make_neighbour_plan(const camera_info& camera, bool wide_vectors);

// Samples in the layout above (`width` of them) from a row of pixels, each less
// `black` as the black level's subtraction gives it.
void extract_samples(const neighbour_plan& plan, const pixel* row_pixels, int row, int width, std::int32_t black,
                     std::int32_t* samples);

struct row_window {
    const std::int32_t* rows[5];  // sample rows r - 2 to r + 2
    int row;                      // r
    int width;
};

// Interpolates the interior pixels of row r into `out_row` (the pixels of row r).
void interpolate_row(const neighbour_plan& plan, const row_window& window, std::int32_t bias, int colors,
                     pixel* out_row);

}  // namespace rawvane
