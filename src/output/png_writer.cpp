#include <png.h>

#include <cstdlib>

#include "common/failure.h"
#include "output/byte_store.h"
#include "output/picture.h"
#include "output/sample_limit.h"
#include "output/writers.h"
#include "output/zeroed_buffer.h"

namespace rawvane {

namespace {

constexpr std::size_t bytes_per_pixel = 6;

// Samples go in little-endian: libpng is told to swap them into the file's
// big-endian order.
void fill_row(int y, std::uint8_t* row) {
    convert_picture_row(y, [row](int x, const rgb_span& span) {
        const int count = span.count;
        for (int i = 0; i < count; ++i) {
            std::uint8_t* at = row + bytes_per_pixel * static_cast<std::size_t>(x + i);
            store_u16_le(at, linear_sample(span.r[i]));
            store_u16_le(at + 2, linear_sample(span.g[i]));
            store_u16_le(at + 4, linear_sample(span.b[i]));
        }
    });
}

}  // namespace

// libpng reports an error by long-jumping back to the set-jump below, past
// any destructor: so this function holds only plain values, and the one it
// changes after the set-jump and reads after the jump (the row buffer) is volatile.
void write_png(std::FILE* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return;
    }
    std::uint8_t* volatile row = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        // libpng's own handler has already said what went wrong.
        std::free(row);
        png_destroy_write_struct(&png, &info);
        mark_output_failed();
        return;
    }
    const int width = picture_width();
    const int height = picture_height();
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 0);
    png_write_info(png, info);
    png_set_swap(png);
    const std::size_t row_bytes = bytes_per_pixel * static_cast<std::size_t>(width);
    row = allocate_zeroed(static_cast<std::size_t>(picture_chunk_rows(row_bytes)), row_bytes, "png calloc failed");
    // The rows are converted ahead, a chunk at a time over threads; libpng takes them in order.
    convert_in_chunks(row, row_bytes, fill_row, [png](std::uint8_t* converted) { png_write_row(png, converted); });
    std::free(row);
    // png_write_end can still fail; the error path must not free the buffer again.
    row = nullptr;
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

}  // namespace rawvane
