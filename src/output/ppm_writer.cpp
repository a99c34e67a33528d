/*
 * Writes the picture as a binary PPM, three bytes per pixel: first the text header, then the rows,
 * converted by the same `fill` whichever path writes them. The white level must be known before
 * the first row, since the pixel converter is built from it. With several threads and a stream
 * that takes rows at their place, bands write their own rows; otherwise rows go out in order.
 */
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "common/vector_width.h"
#include "output/gamma_term.h"
#include "output/picture.h"
#include "output/ppm_pixels.h"
#include "output/rows_in_place.h"
#include "output/stream_write.h"
#include "output/white_level.h"
#include "output/writers.h"

namespace rawvane {

namespace {

constexpr std::size_t bytes_per_pixel = 3;

}  // namespace

status write_ppm(const conversion& job, std::FILE* out) {
    ppm_counts counts;
    return write_ppm_counting(job, out, counts);
}

status write_ppm_counting(const conversion& job, std::FILE* out, ppm_counts& counts) {
    const conversion_options& options = job.options;
    // A level given in the job saves the extra pass over the picture that measuring costs.
    const std::int32_t white = job.white_level ? *job.white_level : measure_white_level(job);
    const ppm_pixels pixels({static_cast<double>(white), options.gamma, options.brightness,
                             options.black_and_white != 0, job.speed.wide_vectors, job.speed.fast_gamma});
    const int width = picture_width(job.camera);
    const int height = picture_height(job.camera);
    if (std::fprintf(out, "P6\n%d %d\n255\n", width, height) < 0)
        return status::system_failure(status_code::output_failed, errno);
    const std::size_t row_bytes = bytes_per_pixel * static_cast<std::size_t>(width);
    // Rows are converted on several threads.
    std::atomic<std::int64_t> exact_total{0};
    const auto fill = [&](int y, std::uint8_t* row) {
        std::int64_t exact = 0;
        convert_picture_row(job, y, [&](int x, const rgb_span& span) {
            // A span starting at x = 256 is stored from byte 768 of the row.
            exact += pixels.store(span, row + bytes_per_pixel * static_cast<std::size_t>(x));
        });
        // Summed per row first, so that threads touch the shared counter once a row, not once a
        // span.
        exact_total += exact;
    };
    constexpr const char* failure_text = "ppm calloc failed";
    const status written =
        job.speed.threads > 1 && takes_rows_in_place(out)
            ? convert_rows_in_place(job, row_bytes, failure_text, fill, out, counts.bands_in_place)
            // There is no use going on past a failed write.
            : convert_in_chunks(job, row_bytes, failure_text, fill,
                                [&](const std::uint8_t* row) { return write_bytes(out, row, row_bytes); });
    counts.exact_pixels = exact_total.load();
    return written;
}

}  // namespace rawvane
