// Turning colour products into output samples.
#pragma once

#include <cstdint>

#include "common/state.h"

namespace rawvane {

// trunc(value) limited to 0..top. The limit is applied in double before the
// conversion, so that no product, however large, meets an out-of-range
// conversion; negative products (from a negative brightness or multiplier)
// and NaN (an infinite brightness times a zero term) give 0.
inline std::int32_t limited_sample(double value, std::int32_t top) {
    if (!(value > 0)) return 0;
    if (value >= top) return top;
    return static_cast<std::int32_t>(value);
}

// A sample of the 48-bit writers: the linear channel value times the brightness.
inline std::uint16_t linear_sample(double channel) {
    return static_cast<std::uint16_t>(limited_sample(channel * options.brightness, 65535));
}

}  // namespace rawvane
