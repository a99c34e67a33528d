// What the loaders of the Canon compressed stream share: the check that the
// stream can be decoded at all, where a sensor sample goes, and the black level.
#pragma once

#include <cstdint>

#include "common/state.h"

namespace rawvane {

// The stream restarts its predictors at every row of `camera.sensor_width`
// samples and a group's scratch size follows from it: without a usable width
// (a file without sensor information, before any that had one) the file is
// refused with a reason and nothing is decoded. So is a width no 16-bit
// sensor entry can hold.
bool sensor_width_usable();

// Stores a sample of an image position into its mosaic colour's channel.
inline void store_sample(int row, int col, std::uint16_t value) {
    image[static_cast<std::size_t>(row) * static_cast<std::size_t>(camera.width) + static_cast<std::size_t>(col)]
         [cfa_color(row, col)] = value;
}

inline bool inside_image(int row, int col) {
    return row >= 0 && row < camera.height && col >= 0 && col < camera.width;
}

// The average masked sample on the 14-bit scale, `scale` turning a sample
// onto it; 0 when no sample was meant to be masked.
std::int32_t average_black(std::int64_t sum, std::int64_t scale, std::int64_t divisor);

}  // namespace rawvane
