#include <cerrno>
#include <cstring>

#include "common/huge_page_allocator.h"
#include "output/byte_store.h"
#include "output/picture.h"
#include "output/sample_limit.h"
#include "output/stream_write.h"
#include "output/writers.h"

namespace rawvane {

namespace {

constexpr std::size_t header_size = 40;
constexpr std::size_t rows_offset = 14;
constexpr std::size_t columns_offset = 18;

constexpr std::size_t bytes_per_pixel = 6;  // three 16-bit samples, one in each plane

constexpr std::uint8_t header_template[header_size] = {
    '8', 'B', 'P', 'S',        // signature
    0,   1,                    // version
    0,   0,   0,   0,   0, 0,  // reserved
    0,   3,                    // channels
    0,   0,   0,   0,          // rows, filled in per file
    0,   0,   0,   0,          // columns, filled in per file
    0,   16,                   // bits per channel
    0,   3,                    // RGB
    0,   0,   0,   0,          // no colour mode data
    0,   0,   0,   0,          // no image resources
    0,   0,   0,   0,          // no layers or masks
    0,   0,                    // raw image data
};

}  // namespace

status write_psd(const conversion& job, std::FILE* out) {
    const camera_info& camera = job.camera;
    const double brightness = job.options.brightness;
    std::uint8_t header[header_size];
    std::memcpy(header, header_template, header_size);
    store_u32_be(header + rows_offset, static_cast<std::uint32_t>(picture_height(camera)));
    store_u32_be(header + columns_offset, static_cast<std::uint32_t>(picture_width(camera)));
    if (status written = write_bytes(out, header, header_size); !written.is_ok()) return written;

    // The file holds each colour as one plane, so the whole picture is built first.
    const auto count = static_cast<std::size_t>(picture_pixel_count(camera));
    const scratch_buffer picture(count, bytes_per_pixel);
    auto* planes = static_cast<std::uint8_t*>(picture.get());
    if (!planes) return status::allocation_failed("psd calloc failed", errno);
    const auto width = static_cast<std::size_t>(picture_width(camera));
    run_in_bands(0, picture_height(camera), job.speed.threads, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::size_t at = 2 * width * static_cast<std::size_t>(y);
            std::uint8_t* red = planes + at;
            std::uint8_t* green = planes + 2 * count + at;
            std::uint8_t* blue = planes + 4 * count + at;
            convert_picture_row(job, y, [&](int x, const rgb_span& span) {
                for (int i = 0; i < span.count; ++i) {
                    const std::size_t offset = 2 * static_cast<std::size_t>(x + i);
                    store_u16_be(red + offset, linear_sample(span.r[i], brightness));
                    store_u16_be(green + offset, linear_sample(span.g[i], brightness));
                    store_u16_be(blue + offset, linear_sample(span.b[i], brightness));
                }
            });
        }
    });
    return write_bytes(out, planes, bytes_per_pixel * count);
}

}  // namespace rawvane
