// Several file arguments converted at once, with every result as a run that
// converts them one after another gives it.
//
// Files are identified one at a time in argument order: what one file leaves
// to the next (the sensor size, the decoder trees, ...) is known only once the
// file before it is identified. Loading, interpolation and writing of several
// files then run at once, each into a temporary file, or with -c into memory.
// In argument order again, each file's messages go out together, its output is
// renamed into place (or sent to standard output) and its result reported. A
// failed allocation ends the run there: the files after it are never renamed
// or reported.
#pragma once

#include <cstdint>

#include "driver/session.h"

namespace rawvane {

// How a batch shares the processors.
struct batch_shape {
    int files_in_flight;  // loaded at once
    int threads;          // of the whole run
    int waiting_held;     // identified and not yet reported, where a file waits without its picture

    // The files identified and not yet reported. While one file is loaded,
    // those after it that are written wait to be reported after it, and the
    // next files are loaded meanwhile. With `pictures_wait` (standard output,
    // sent in each file's turn) a waiting file still holds its picture, and
    // no more are held than are loaded at once.
    int files_held(bool pictures_wait) const;

    // The threads inside the steps of a file started with `files_left` files
    // still to start, itself among them: one share of the files in flight, so
    // that the last files, which run with fewer beside them, get more; and
    // never fewer than two, so that the threads other files leave free can
    // help a long one.
    int threads_per_file(int files_left) const;
};

// The shape for `files` files on `threads` threads, with the pixel buffers of
// the files in flight, and with `pictures_held` (-c) their pictures held in
// memory, kept within `spare_bytes`.
batch_shape shape_batch(int threads, int files, std::int64_t spare_bytes, bool pictures_held);

// The memory a batch may fill: half of what the system says is available.
std::int64_t spare_memory();

// Converts `count` file arguments and returns the run's exit status: 0, 1 when
// a failed allocation ended it, 2 when a file was not converted or converted
// from data cut short.
int convert_batch(session& run, char* const* paths, int count);

}  // namespace rawvane
