#include "common/stored_rows.h"

#include <atomic>

#include "common/conversion.h"

namespace rawvane {

void store_rows_in_bands(conversion& job, std::int32_t black, const row_store& store) {
    const int height = job.camera.height;
    const int threads = job.speed.threads;
    std::atomic<int> bands{0};
    // With one thread the work follows over the whole image, as it always did.
    if (band_follow_up* follow = job.follow_up; follow && threads > 1 && follow->begin(black)) {
        // The few rows outside the bands are a piece of their own, the first: no
        // band writes them or reads them from the image. Storing them takes the
        // first and last pages of the image, which are slow to come by when fresh.
        const row_band covered = follow->rows();
        run_pieces(follow->bands() + 1, threads, [&](int index) {
            if (index == 0) {
                for (int row = 0; row < covered.first; ++row) store(row, job.row(row));
                for (int row = covered.end; row < height; ++row) store(row, job.row(row));
                return;
            }
            follow->run(index - 1, store);
            ++bands;
        });
        job.storing.bands_stored = job.storing.bands_followed = bands;
        return;
    }
    run_in_bands(0, height, threads, [&](int first, int end) {
        for (int row = first; row < end; ++row) store(row, job.row(row));
        ++bands;
    });
    job.storing.bands_stored = bands;
}

}  // namespace rawvane
