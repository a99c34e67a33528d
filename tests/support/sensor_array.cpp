#include "support/sensor_array.h"

namespace rawvane::testing {

sensor_array::sensor_array(int rows_, int samples_per_row_)
    : rows(rows_), samples_per_row(samples_per_row_),
      samples(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(samples_per_row_)) {}

sensor_array test_scene(int rows, int samples_per_row, int width, std::uint16_t masked) {
    sensor_array sensor(rows, samples_per_row);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < samples_per_row; ++c) {
            // Neighbouring samples differ in high and low bits alike, so a
            // sample moved, shifted or cut short by one bit shows.
            int value = (r * 389 + c * 83 + (c >> 3) * 5) % 1024;
            sensor.at(r, c) = static_cast<std::uint16_t>(c < width ? value : masked);
        }
    }
    return sensor;
}

}  // namespace rawvane::testing
