// A sensor's samples as a camera reads them out: rows of 10-bit values, the
// image area first and any masked columns after it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace rawvane::testing {

struct sensor_array {
    sensor_array(int rows, int samples_per_row);

    std::uint16_t& at(int row, int col) { return samples[index(row, col)]; }
    std::uint16_t at(int row, int col) const { return samples[index(row, col)]; }
    std::span<const std::uint16_t> row(int r) const {
        return std::span(samples).subspan(index(r, 0), static_cast<std::size_t>(samples_per_row));
    }

    int rows;
    int samples_per_row;
    std::vector<std::uint16_t> samples;

private:
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(samples_per_row) +
               static_cast<std::size_t>(col);
    }
};

// A known scene: distinct-looking 10-bit values over columns 0 to width - 1
// that use every bit, and `masked` in every column from `width` on.
sensor_array test_scene(int rows, int samples_per_row, int width, std::uint16_t masked);

}  // namespace rawvane::testing
