#include <png.h>

#include <cerrno>
#include "output/byte_store.h"
#include "output/picture.h"
#include "output/sample_limit.h"
#include "output/writers.h"

namespace rawvane {

namespace {

constexpr std::size_t bytes_per_pixel = 6;

// Samples go in little-endian: libpng is told to swap them into the file's
// big-endian order.
void fill_row(const conversion& job, int y, std::uint8_t* row) {
    const double brightness = job.options.brightness;
    convert_picture_row(job, y, [row, brightness](int x, const rgb_span& span) {
        const int count = span.count;
        for (int i = 0; i < count; ++i) {
            std::uint8_t* at = row + bytes_per_pixel * static_cast<std::size_t>(x + i);
            store_u16_le(at, linear_sample(span.r[i], brightness));
            store_u16_le(at + 2, linear_sample(span.g[i], brightness));
            store_u16_le(at + 4, linear_sample(span.b[i], brightness));
        }
    });
}

// libpng reports an error by long-jumping back to the set-jump here, past any
// destructor: so a step holds only plain values. Each step has its own set-jump,
// so that an error never jumps past the chunk converter's threads, which must be
// joined before the rows they write into are released. libpng's own handler has
// already said what went wrong; the system error of a write it could not make
// is still in errno.
template <typename Step>
status completes(png_structp png, Step&& step) {
    if (setjmp(png_jmpbuf(png))) return status::system_failure(status_code::output_failed, errno);
    step();
    return status::ok();
}

void write_header(const camera_info& camera, png_structp png, png_infop info, std::FILE* out) {
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture_width(camera)),
                 static_cast<png_uint_32>(picture_height(camera)), 16,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 0);
    png_write_info(png, info);
    png_set_swap(png);
}

}  // namespace

status write_png(const conversion& job, std::FILE* out) {
    // libpng's own structures are allocations like any other.
    constexpr const char* allocation = "png calloc failed";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return status::allocation_failed(allocation, ENOMEM);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return status::allocation_failed(allocation, ENOMEM);
    }
    // The rows are converted ahead, a chunk at a time over threads; libpng takes them in order.
    const auto write_row = [png](const std::uint8_t* row) { return completes(png, [&] { png_write_row(png, row); }); };
    status written = completes(png, [&] { write_header(job.camera, png, info, out); });
    if (written.is_ok()) {
        const std::size_t row_bytes = bytes_per_pixel * static_cast<std::size_t>(picture_width(job.camera));
        const auto fill = [&job](int y, std::uint8_t* row) { fill_row(job, y, row); };
        written = convert_in_chunks(job, row_bytes, allocation, fill, write_row);
    }
    if (written.is_ok()) written = completes(png, [&] { png_write_end(png, nullptr); });
    png_destroy_write_struct(&png, &info);
    return written;
}

}  // namespace rawvane
