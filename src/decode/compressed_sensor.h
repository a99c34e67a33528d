// What the loaders of the Canon compressed stream share: where the stream
// starts, the check that it can be decoded at all, and where a sensor sample goes.
#pragma once

#include <cstdint>

#include "common/conversion.h"
#include "common/status.h"

namespace rawvane {

// The compressed stream (after the EOS cameras' low bits) starts at this file offset.
constexpr std::int32_t canon_stream_offset = 540;

// The stream restarts its predictors at every row of `camera.sensor_width`
// samples and a group's scratch size follows from it: without a usable width
// (a file without sensor information, before any that had one) the file is
// refused with a reason and nothing is decoded. So is a width no 16-bit
// sensor entry can hold.
status sensor_width_check(const camera_info& camera);

// One decoded sensor row: `count` samples, the first at image column `first_col`
// of image `row`, each kept to `value_mask`. Those inside the image are stored,
// times `scale`, into their mosaic colour's channel; the sum of the others, the
// masked samples, is returned.
std::int64_t store_sensor_row(const conversion& job, int row, int first_col, const std::uint16_t* samples, int count,
                              std::uint16_t value_mask, int scale);

}  // namespace rawvane
