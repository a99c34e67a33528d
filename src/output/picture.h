// The picture every writer writes: `image` without its border, where
// interpolation has no full neighbourhood to work from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/conversion.h"
#include "common/parallel.h"
#include "common/status.h"
#include "process/color.h"

namespace rawvane {

// Columns and rows of the picture; 0 for an image too small to have an inside.
int picture_width(const camera_info& camera);
int picture_height(const camera_info& camera);
// 64-bit so that buffer sizes derived from it cannot overflow.
std::int64_t picture_pixel_count(const camera_info& camera);

// Converts picture row `y` (image row y + 4) left to right, a span of pixels at a
// time, and hands each span to `visit(x, span)`, x being the picture column of its
// first pixel, counted from the picture's left edge.
template <typename Visit>
void convert_picture_row(const conversion& job, int y, Visit&& visit) {
    const pixel* source = job.row(y + image_border) + image_border;
    const int width = picture_width(job.camera);
    const rgb_converter to_rgb(job.camera, job.speed.wide_vectors);
    rgb_span span;
    for (int x = 0; x < width; x += rgb_span_size) {
        to_rgb.convert(source + x, width - x < rgb_span_size ? width - x : rgb_span_size, span);
        visit(x, static_cast<const rgb_span&>(span));
    }
}

// Converts the picture a chunk of rows at a time, the rows of a chunk over threads,
// and hands the rows on in order, top first, on the calling thread; with more than
// one thread, a chunk is handed on while the next one is converted into a second buffer.
// `fill(y, row)` converts picture row y into `row`; `emit(row)` takes it, and a
// status other than ok stops there and is returned. When the buffers cannot be
// allocated, the allocation's failure, named `failure_text`, is returned.
status convert_in_chunks(const conversion& job, std::size_t row_bytes, const char* failure_text,
                         const std::function<void(int y, std::uint8_t* row)>& fill,
                         const std::function<status(const std::uint8_t* row)>& emit);

}  // namespace rawvane
