#include "decode/compressed_sensor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/failure.h"

namespace rawvane {

namespace {

// Where channel `channel` lies in a pixel read as one 64-bit number.
int channel_shift(int channel) {
    return 16 * (std::endian::native == std::endian::little ? channel : 3 - channel);
}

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

std::int64_t store_sensor_row(int row, int first_col, const std::uint16_t* samples, int count,
                              std::uint16_t value_mask, int scale) {
    // The samples [begin, end) lie inside the image; none do on a row outside it.
    const bool row_inside = row >= 0 && row < camera.height;
    const int begin = row_inside ? std::clamp(-first_col, 0, count) : count;
    const int end = row_inside ? std::clamp(camera.width - first_col, begin, count) : count;
    std::int64_t masked = 0;
    for (int k = 0; k < begin; ++k) masked += samples[k] & value_mask;
    for (int k = end; k < count; ++k) masked += samples[k] & value_mask;
    if (begin == end) return masked;
    pixel* out = image + static_cast<std::size_t>(row) * static_cast<std::size_t>(camera.width);
    // A pixel's other channels are 0 when its sample is stored (the image starts
    // zeroed, and only the sample's own channel is ever written), so whole pixels
    // are written, an even and an odd column at a time: one store each, several
    // pixels at once, in place of a store into one channel per pixel.
    const int shifts[2] = {channel_shift(cfa_color(row, 0)), channel_shift(cfa_color(row, 1))};
    const auto put = [&](int k, int shift) {
        const std::uint64_t value = std::uint64_t{static_cast<std::uint16_t>((samples[k] & value_mask) * scale)} << shift;
        std::memcpy(out[k + first_col], &value, sizeof value);
    };
    int k = begin;
    if ((k + first_col) & 1) put(k, shifts[1]), ++k;
    for (; k + 1 < end; k += 2) {
        put(k, shifts[0]);
        put(k + 1, shifts[1]);
    }
    if (k < end) put(k, shifts[0]);
    return masked;
}

}  // namespace rawvane
