// What the loaders of the Canon compressed stream share: the check that the
// stream can be decoded at all, where a sensor sample goes, and the black level.
#pragma once

#include <cstdint>

#include "common/state.h"
#include "common/status.h"

namespace rawvane {

// The stream restarts its predictors at every row of `camera.sensor_width`
// samples and a group's scratch size follows from it: without a usable width
// (a file without sensor information, before any that had one) the file is
// refused with a reason and nothing is decoded. So is a width no 16-bit
// sensor entry can hold.
status sensor_width_check();

// One decoded sensor row: `count` samples, the first at image column `first_col`
// of image `row`, each kept to `value_mask`. Those inside the image are stored,
// times `scale`, into their mosaic colour's channel; the sum of the others, the
// masked samples, is returned.
std::int64_t store_sensor_row(int row, int first_col, const std::uint16_t* samples, int count,
                              std::uint16_t value_mask, int scale);

// The average masked sample on the 14-bit scale, `scale` turning a sample
// onto it; 0 when no sample was meant to be masked.
std::int32_t average_black(std::int64_t sum, std::int64_t scale, std::int64_t divisor);

}  // namespace rawvane
