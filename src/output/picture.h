// The picture every writer writes: `image` without a border of 4 pixels on
// each side, where interpolation has no full neighbourhood to work from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/state.h"
#include "process/color.h"

namespace rawvane {

constexpr int picture_border = 4;

// Columns and rows of the picture; 0 for an image too small to have an inside.
int picture_width();
int picture_height();
// 64-bit so that buffer sizes derived from it cannot overflow.
std::int64_t picture_pixel_count();

// Converts picture row `y` (image row y + 4) left to right and hands each
// pixel's colour to `visit(x, rgb)`, x counted from the picture's left edge.
template <typename Visit>
void convert_picture_row(int y, Visit&& visit) {
    const std::size_t image_row = static_cast<std::size_t>(y) + picture_border;
    const pixel* source = image + image_row * static_cast<std::size_t>(camera.width) + picture_border;
    const int width = picture_width();
    rgb_value rgb;
    for (int x = 0; x < width; ++x) {
        pixel_to_rgb(rgb, source[x]);
        visit(x, rgb);
    }
}

}  // namespace rawvane
