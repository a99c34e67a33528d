#include "process/interpolate.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "common/huge_page_allocator.h"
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


bool has_interior(const camera_info& camera) { return camera.height >= 2 * image_border + 1 && camera.width > 0; }

}  // namespace

// The interior cut into bands, each interpolated in scratch of its own: the
// window ring, then the saved boundary rows, and, where the rows come from a
// store, one row of pixels for those around the band.
class band_interpolation {
public:
    band_interpolation(const conversion& image, std::int32_t black, const finished_rows* after, bool stored)
        : job_{make_neighbour_plan(image.camera, image.speed.wide_vectors),
               low_light_bias(image.options),
               std::min(image.camera.color_count, 4),
               image.camera.width,
               image,
               black,
               after},
          covered_{image_border, image.camera.height - image_border},
          bands_(piece_count(covered_.end - covered_.first, image.speed.threads)),
          stored_(stored) {}

    // False when there is no room for the scratch.
    bool allocate() {
        scratch_ = std::make_unique<scratch_buffer>(per_band() * static_cast<std::size_t>(bands_), sizeof(std::int32_t));
        if (stored_)
            spare_ = std::make_unique<scratch_buffer>(static_cast<std::size_t>(job_.width) * static_cast<std::size_t>(bands_),
                                                      sizeof(pixel));
        return scratch_->get() && (!stored_ || spare_->get());
    }

    row_band covered() const { return covered_; }
    int bands() const { return bands_; }

    // The band's rows just outside it, less the black level, from the image or
    // else through `store`: no band may read them from the image once its neighbours run.
    void save_boundary_rows(int index, const row_store* store) const {
        const row_band band = band_of(index);
        const int rows[boundary_rows] = {band.first - 2, band.first - 1, band.end, band.end + 1};
        pixel* spare = stored_ ? static_cast<pixel*>(spare_->get()) +
                                     static_cast<std::size_t>(job_.width) * static_cast<std::size_t>(index)
                               : nullptr;
        for (int k = 0; k < boundary_rows; ++k) {
            const pixel* source = job_.image.row(rows[k]);
            if (store) {
                (*store)(rows[k], spare);
                source = spare;
            }
            extract_samples(job_.plan, source, rows[k], job_.width, job_.black,
                            saved(index) + static_cast<std::size_t>(k) * static_cast<std::size_t>(job_.width));
        }
    }

    // Interpolates band `index` in place, each of its rows first stored through `store` when given.
    void run(int index, const row_store* store) const {
        const row_band band = band_of(index);
        const int width = job_.width;
        std::int32_t* ring = scratch(index);
        const std::int32_t* window[window_rows];
        const auto load = [&](int row) {
            const int slot = row % window_rows;
            if (row < band.first || row >= band.end) {
                const int at = row < band.first ? row - (band.first - 2) : 2 + row - band.end;
                window[slot] = saved(index) + static_cast<std::size_t>(at) * static_cast<std::size_t>(width);
                return;
            }
            std::int32_t* samples = ring + static_cast<std::size_t>(slot) * static_cast<std::size_t>(width);
            if (store) (*store)(row, job_.image.row(row));
            extract_samples(job_.plan, job_.image.row(row), row, width, job_.black, samples);
            window[slot] = samples;
        };
        for (int row = band.first - 2; row < band.first + 2; ++row) load(row);
        for (int row = band.first; row < band.end; ++row) {
            // Row r + 2 is read before row r is written: in place it is still original.
            load(row + 2);
            row_window rows{{}, row, width};
            for (int k = 0; k < window_rows; ++k) rows.rows[k] = window[(row - 2 + k) % window_rows];
            interpolate_row(job_.plan, rows, job_.bias, job_.colors, job_.image.row(row));
            if (job_.after) job_.after->row(index, row);
        }
    }

private:
    row_band band_of(int index) const { return rawvane::band_of(covered_.first, covered_.end, bands_, index); }
    std::size_t per_band() const { return window_values(job_.width) + saved_values(job_.width); }
    std::int32_t* scratch(int index) const {
        return static_cast<std::int32_t*>(scratch_->get()) + per_band() * static_cast<std::size_t>(index);
    }
    std::int32_t* saved(int index) const { return scratch(index) + window_values(job_.width); }

    interpolation_job job_;
    row_band covered_;
    int bands_;
    bool stored_;
    std::unique_ptr<scratch_buffer> scratch_;
    std::unique_ptr<scratch_buffer> spare_;
};

std::int32_t subtracted_black(const conversion_options& options, std::int32_t black) {
    return options.thermal_comp != 0 ? black : 0;
}

status interpolate_in_place(conversion& image, std::int32_t black, const finished_rows* after) {
    if (!has_interior(image.camera)) return status::ok();
    band_interpolation work(image, black, after, false);
    // This memory stands in for the copy of the image, so lacking it is the same failure.
    if (!work.allocate()) return status::allocation_failed("image calloc failed", errno);
    // Every band's boundary rows are saved before any band is written.
    run_pieces(work.bands(), image.speed.threads, [&](int index) { work.save_boundary_rows(index, nullptr); });
    if (after) after->begin(work.bands());
    run_pieces(work.bands(), image.speed.threads, [&](int index) { work.run(index, nullptr); });
    ++image.storing.interpolated_afterwards;
    return status::ok();
}

interpolation_after_store::interpolation_after_store(const conversion& target, const finished_rows* after)
    : image_(target), after_(after) {}

interpolation_after_store::~interpolation_after_store() = default;

bool interpolation_after_store::begin(std::int32_t black) {
    if (!has_interior(image_.camera)) return false;
    auto work = std::make_unique<band_interpolation>(image_, subtracted_black(image_.options, black), after_, true);
    // Without the room, interpolation afterwards reports the failure where it always did.
    if (!work->allocate()) return false;
    work_ = std::move(work);
    if (after_) after_->begin(work_->bands());
    return true;
}

row_band interpolation_after_store::rows() const { return work_->covered(); }

int interpolation_after_store::bands() const { return work_->bands(); }

void interpolation_after_store::run(int index, const row_store& store) {
    work_->save_boundary_rows(index, &store);
    work_->run(index, &store);
    ++finished_;
}

bool interpolation_after_store::done() const { return work_ && finished_ == work_->bands(); }

}  // namespace rawvane
