// Test-side encoder of the A5 / A50 / Pro70 sensor data: each run of eight
// 10-bit samples becomes one 80-bit string, stored as five little-endian
// 16-bit words, most significant word first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "support/sensor_array.h"

namespace rawvane::testing {

std::array<std::uint8_t, 10> pack_packed10_group(std::span<const std::uint16_t, 8> samples);

// One row record per sensor row, top row first (samples_per_row a multiple of 8).
std::vector<std::uint8_t> pack_packed10_rows(const sensor_array& sensor);

}  // namespace rawvane::testing
