#include "decode/compressed_sensor.h"

#include "common/failure.h"

namespace rawvane {

namespace {
// The sensor-information entry stores 16-bit sizes; scratch rows are sized from the width.
constexpr std::int32_t largest_sensor_width = 0xFFFF;
}  // namespace

bool sensor_width_usable() {
    if (camera.sensor_width <= 0) {
        reject_input("no sensor width is known for its compressed data");
        return false;
    }
    if (camera.sensor_width > largest_sensor_width) {
        reject_input("its sensor width is out of range");
        return false;
    }
    return true;
}

std::int32_t average_black(std::int64_t sum, std::int64_t scale, std::int64_t divisor) {
    if (divisor <= 0) return 0;
    return static_cast<std::int32_t>(sum * scale / divisor);
}

}  // namespace rawvane
