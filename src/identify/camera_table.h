// The supported cameras, keyed by the model string their files carry.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/state.h"

namespace rawvane {

// What every camera starts from before its row is applied.
constexpr double default_red_mul = 1.592;
constexpr double default_blue_mul = 1.261;
constexpr std::int32_t default_clip_max = 0x4000;

struct camera_row {
    std::string_view model;
    std::int32_t height;
    std::int32_t width;
    std::uint32_t cfa_pattern;
    std::int32_t color_count;
    raw_loader loader;  // null for a camera we know but refuse
    double red_mul;
    double blue_mul;
    std::int32_t clip_max;
    std::int32_t ff_stuffing;
};

// The row whose model string equals `model` exactly, or null.
const camera_row* find_camera(std::string_view model);

// The pixels of the largest picture of any camera: what one conversion's
// buffers are sized from at most.
std::int64_t most_camera_pixels();

}  // namespace rawvane
