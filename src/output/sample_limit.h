// Turning colour products into output samples.
#pragma once

#include <cstdint>


namespace rawvane {

// trunc(value) limited to 0..top. The limit is applied in double before the
// conversion, so that no product, however large, meets an out-of-range
// conversion; negative products (from a negative brightness or multiplier)
// and NaN (an infinite brightness times a zero term) give 0.
inline std::int32_t limited_sample(double value, std::int32_t top) {
    // Selects rather than branches, so that loops over many samples can work on several at once.
    const double above_zero = value > 0 ? value : 0;
    const double limit = top;
    return static_cast<std::int32_t>(above_zero < limit ? above_zero : limit);
}

// A sample of the 48-bit writers: the linear channel value times the brightness.
inline std::uint16_t linear_sample(double channel, double brightness) {
    return static_cast<std::uint16_t>(limited_sample(channel * brightness, 65535));
}

}  // namespace rawvane
