// The picture every writer writes: `image` without a border of 4 pixels on
// each side, where interpolation has no full neighbourhood to work from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/parallel.h"
#include "common/state.h"
#include "process/color.h"

namespace rawvane {

constexpr int picture_border = 4;

// Columns and rows of the picture; 0 for an image too small to have an inside.
int picture_width();
int picture_height();
// 64-bit so that buffer sizes derived from it cannot overflow.
std::int64_t picture_pixel_count();

// Converts picture row `y` (image row y + 4) left to right, a span of pixels at a
// time, and hands each span to `visit(x, span)`, x being the picture column of its
// first pixel, counted from the picture's left edge.
template <typename Visit>
void convert_picture_row(int y, Visit&& visit) {
    const std::size_t image_row = static_cast<std::size_t>(y) + picture_border;
    const pixel* source = image + image_row * static_cast<std::size_t>(camera.width) + picture_border;
    const int width = picture_width();
    const rgb_converter to_rgb;
    rgb_span span;
    for (int x = 0; x < width; x += rgb_span_size) {
        to_rgb.convert(source + x, width - x < rgb_span_size ? width - x : rgb_span_size, span);
        visit(x, static_cast<const rgb_span&>(span));
    }
}

// Rows of `row_bytes` each in a chunk: enough for every thread to get a band worth starting it for.
int picture_chunk_rows(std::size_t row_bytes);

// Converts the picture a chunk of rows at a time, the rows of a chunk in bands over
// threads, and hands the rows on in order, top first, on the calling thread.
// `fill(y, row)` converts picture row y into `row`, `emit(row)` takes it;
// `buffer` holds picture_chunk_rows(row_bytes) rows of `row_bytes`.
template <typename Fill, typename Emit>
void convert_in_chunks(std::uint8_t* buffer, std::size_t row_bytes, Fill&& fill, Emit&& emit) {
    const int height = picture_height();
    const int chunk_rows = picture_chunk_rows(row_bytes);
    for (int first = 0; first < height; first += chunk_rows) {
        const int end = first + chunk_rows < height ? first + chunk_rows : height;
        run_in_bands(first, end, [&](int band_first, int band_end) {
            for (int y = band_first; y < band_end; ++y) fill(y, buffer + row_bytes * static_cast<std::size_t>(y - first));
        });
        for (int y = first; y < end; ++y) emit(buffer + row_bytes * static_cast<std::size_t>(y - first));
    }
}

}  // namespace rawvane
