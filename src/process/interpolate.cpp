#include "process/interpolate.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/parallel.h"
#include "process/interpolation_kernel.h"

namespace rawvane {
namespace {

constexpr int window_rows = 5;
// Rows just outside a band that it reads: two above, two below.
constexpr int boundary_rows = 4;

// The user's low-light setting is limited to this range: below 0 a divisor could reach 0,
// and 7168 is the largest setting whose products still fit 32 bits for 14-bit samples.
constexpr std::int32_t max_low_light = 7168;

std::int32_t low_light_bias(const conversion_options& options) {
    return std::clamp(options.low_light, std::int32_t{0}, max_low_light) * 16 + 8;
}

struct interpolation_job {
    neighbour_plan plan;
    std::int32_t bias;
    int colors;
    int width;
    const conversion& image;
    std::int32_t black;  // subtracted from every sample read
    const finished_rows* after;  // handed every row once it is final, when given
};

// Per band: the window ring, then the saved boundary rows.
std::size_t window_values(int width) { return static_cast<std::size_t>(window_rows) * static_cast<std::size_t>(width); }
std::size_t saved_values(int width) { return static_cast<std::size_t>(boundary_rows) * static_cast<std::size_t>(width); }

void interpolate_band(const interpolation_job& job, int piece, row_band band, std::int32_t* scratch,
                      const std::int32_t* saved) {
    const int width = job.width;
    std::int32_t* ring = scratch;
    const std::int32_t* window[window_rows];
    const auto load = [&](int row) {
        const int slot = row % window_rows;
        if (row < band.first || row >= band.end) {
            const int index = row < band.first ? row - (band.first - 2) : 2 + row - band.end;
            window[slot] = saved + static_cast<std::size_t>(index) * static_cast<std::size_t>(width);
            return;
        }
        std::int32_t* samples = ring + static_cast<std::size_t>(slot) * static_cast<std::size_t>(width);
        extract_samples(job.plan, job.image.row(row), row, width, job.black, samples);
        window[slot] = samples;
    };
    for (int row = band.first - 2; row < band.first + 2; ++row) load(row);
    for (int row = band.first; row < band.end; ++row) {
        // Row r + 2 is read before row r is written: in place it is still original.
        load(row + 2);
        row_window rows{{}, row, width};
        for (int k = 0; k < window_rows; ++k) rows.rows[k] = window[(row - 2 + k) % window_rows];
        interpolate_row(job.plan, rows, job.bias, job.colors, job.image.row(row));
        if (job.after) job.after->row(piece, row);
    }
}

using scratch_memory = std::unique_ptr<std::int32_t, decltype(&std::free)>;

scratch_memory allocate_scratch(std::size_t values) {
    return {static_cast<std::int32_t*>(std::calloc(values, sizeof(std::int32_t))), &std::free};
}

void save_boundary_rows(const interpolation_job& job, row_band band, std::int32_t* saved) {
    const int rows[boundary_rows] = {band.first - 2, band.first - 1, band.end, band.end + 1};
    for (int k = 0; k < boundary_rows; ++k) {
        extract_samples(job.plan, job.image.row(rows[k]), rows[k], job.width, job.black,
                        saved + static_cast<std::size_t>(k) * static_cast<std::size_t>(job.width));
    }
}

}  // namespace

status interpolate_in_place(conversion& image, std::int32_t black, const finished_rows* after) {
    const camera_info& camera = image.camera;
    const int top = image_border;
    const int bottom = camera.height - image_border;
    if (camera.height < 2 * image_border + 1 || camera.width <= 0) return status::ok();
    const int threads = image.speed.threads;
    const int bands = piece_count(bottom - top, threads);
    const interpolation_job job{make_neighbour_plan(camera, image.speed.wide_vectors),
                                low_light_bias(image.options),
                                std::min(camera.color_count, 4),
                                camera.width,
                                image,
                                black,
                                after};
    const std::size_t per_band = window_values(job.width) + saved_values(job.width);
    scratch_memory scratch = allocate_scratch(per_band * static_cast<std::size_t>(bands));
    // This memory stands in for the copy of the image, so lacking it is the same failure.
    if (!scratch) return status::allocation_failed("image calloc failed", errno);
    const auto band_scratch = [&](int index) { return scratch.get() + per_band * static_cast<std::size_t>(index); };
    const auto band_saved = [&](int index) { return band_scratch(index) + window_values(job.width); };
    for (int index = 0; index < bands; ++index) save_boundary_rows(job, band_of(top, bottom, bands, index), band_saved(index));
    if (after) after->begin(bands);
    run_pieces(bands, threads, [&](int index) {
        interpolate_band(job, index, band_of(top, bottom, bands, index), band_scratch(index), band_saved(index));
    });
    return status::ok();
}

}  // namespace rawvane
