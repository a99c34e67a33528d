// Test-side encoder of the PowerShot 600 sensor data: per 8 samples, the high
// bytes in c0 and c2..c8, the low two bits of s0..s3 packed into c1 from its
// top, those of s4..s7 into c9 from its bottom; rows stored even rows first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "support/sensor_array.h"

namespace rawvane::testing {

std::array<std::uint8_t, 10> pack_ps600_block(std::span<const std::uint16_t, 8> samples);

// One row record (samples.size() a multiple of 8).
std::vector<std::uint8_t> pack_ps600_record(std::span<const std::uint16_t> samples);

// All row records in file order: rows 0, 2, 4, ..., then 1, 3, 5, ...
std::vector<std::uint8_t> pack_ps600_rows(const sensor_array& sensor);

}  // namespace rawvane::testing
