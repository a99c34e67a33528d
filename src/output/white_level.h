// The automatic white level of the 24-bit writer.
#pragma once

#include <array>
#include <cstdint>

#include "common/conversion.h"

namespace rawvane {

// How many picture pixels lie in each 64-wide bin of magnitudes.
using magnitude_counts = std::array<std::int64_t, 4096>;

// Adds the pixels of picture row `y` to `counts`.
void count_picture_row(const conversion& job, int y, magnitude_counts& counts);

// The magnitude that maps to full brightness: the top of the brightest bin at
// which more than 1 % of the picture lies at or above it, but never less than 512.
std::int32_t white_level_of(const conversion& job, const magnitude_counts& counts);

// Adds `counts` to `total`.
void add_counts(magnitude_counts& total, const magnitude_counts& counts);

// The white level of the picture, counted in a pass over it of its own.
std::int32_t measure_white_level(const conversion& job);

}  // namespace rawvane
