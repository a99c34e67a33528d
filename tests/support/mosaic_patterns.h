// The colour mosaics interpolation is checked on.
#pragma once

#include <cstdint>

namespace rawvane::testing {

struct mosaic_pattern {
    std::uint32_t pattern;  // as `camera_info::cfa_pattern`
    int colors;
};

// Every pattern of the camera table, and one whose other-colour rows hold the centre's colour.
inline constexpr mosaic_pattern mosaic_patterns[] = {
    {0x94949494, 3}, {0x16161616, 3}, {0xb4b4b4b4, 4}, {0xe1e4e1e4, 4},
    {0x1e4e1e4e, 4}, {0x1b4e4b1e, 4}, {0x1e4b4e1b, 4}, {0xee14ee14, 4},
};

}  // namespace rawvane::testing
