#include "decode/compressed_sensor.h"

#include <algorithm>

#include "decode/pixel_store.h"

namespace rawvane {

namespace {
// The sensor-information entry stores 16-bit sizes; scratch rows are sized from the width.
constexpr std::int32_t largest_sensor_width = 0xFFFF;
}  // namespace

status sensor_width_check(const camera_info& camera) {
    if (camera.sensor_width <= 0) return status::not_convertible("no sensor width is known for its compressed data");
    if (camera.sensor_width > largest_sensor_width) return status::not_convertible("its sensor width is out of range");
    return status::ok();
}

std::int64_t store_sensor_row(const conversion& job, int row, int first_col, const std::uint16_t* samples, int count,
                              std::uint16_t value_mask, int scale) {
    const camera_info& camera = job.camera;
    // The samples [begin, end) lie inside the image; none do on a row outside it.
    const bool row_inside = row >= 0 && row < camera.height;
    const int begin = row_inside ? std::clamp(-first_col, 0, count) : count;
    const int end = row_inside ? std::clamp(camera.width - first_col, begin, count) : count;
    std::int64_t masked = 0;
    for (int k = 0; k < begin; ++k) masked += samples[k] & value_mask;
    for (int k = end; k < count; ++k) masked += samples[k] & value_mask;
    if (begin == end) return masked;
    pixel* out = job.row(row);
    // An even and an odd column at a time, each with its colour's place in the pixel.
    const auto shifts = row_channel_shifts(camera, row);
    const auto put = [&](int k, int shift) {
        store_sole_sample(out[k + first_col], shift, static_cast<std::uint16_t>((samples[k] & value_mask) * scale));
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
