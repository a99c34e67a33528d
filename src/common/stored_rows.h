// Storing a loaded image band by band, with the work that follows loading run
// on each band as soon as its rows are stored, while they are still in the
// cache, in place of a pass over the whole image afterwards. A loader can do
// that only where it knows the black level before it stores any sample.
#pragma once

#include <cstdint>
#include <functional>

#include "common/parallel.h"
#include "common/state.h"

namespace rawvane {

class conversion;

// Stores image row `row`, every pixel of it, into `out`. Called for different
// rows at once from several threads.
using row_store = std::function<void(int row, pixel* out)>;

// The work that follows loading, done one band of rows at a time.
class band_follow_up {
public:
    virtual ~band_follow_up() = default;

    // Readies the work for samples whose black level is `black`; false when it
    // cannot be done band by band (it is then done over the whole image later).
    virtual bool begin(std::int32_t black) = 0;
    // After `begin`: the rows that the bands cover, and how many bands there are.
    virtual row_band rows() const = 0;
    virtual int bands() const = 0;
    // Band `index`: has every row it reads stored through `store` (its own rows
    // into the image, those around it elsewhere) and works on them. Bands run
    // on any thread in any order, each once.
    virtual void run(int index, const row_store& store) = 0;
    // Whether every band has been run.
    virtual bool done() const = 0;
};

// How a loaded image was stored and followed up, for the tests that show the
// bands were taken where they should be; counted per band, never per row.
struct storing_counts {
    // Bands of rows stored at once through `store_rows_in_bands`; 0 where the
    // loader stored its rows one after the other.
    int bands_stored = 0;
    // Of those, the bands followed by their work as soon as they were stored.
    int bands_followed = 0;
    // Passes of interpolation over the whole image after loading: none where
    // the bands took all of it.
    int interpolated_afterwards = 0;
};

// Stores every image row of `job` through `store`, in bands over its threads;
// with more than one thread and the conversion's follow-up (when it has one and
// it can take samples of black level `black`), each band followed by its work.
// The bands are counted in `job.storing`.
void store_rows_in_bands(conversion& job, std::int32_t black, const row_store& store);

}  // namespace rawvane
