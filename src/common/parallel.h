// Row bands over threads. Each band is handed to one thread and writes only
// its own rows, so the result never depends on how many threads ran.
#pragma once

#include <cstdint>
#include <functional>

namespace rawvane {

struct row_band {
    int first;
    int end;  // one past the last row
};

// Threads to use: the value of RAWVANE_THREADS when it is a whole number from 1 up,
// otherwise the number of processors the process may run on. 1 means a plain
// single-threaded run.
int threads_from_environment();

// How many bands `rows` rows are cut into: one per thread (of `threads`), but
// never bands so thin that starting a thread costs more than it saves.
int band_count(int rows, int threads);

// Band `index` of `count` near-equal bands that cover [first_row, end_row) top to bottom.
row_band band_of(int first_row, int end_row, int count, int index);

// Calls work(index) for every index from 0 to count - 1, each on its own thread
// (index 0 on the calling thread), and returns when all have finished. A thread
// the system refuses to start has its band run on the calling thread instead.
// An exception thrown by any band is thrown again on the calling thread after
// all have finished.
void run_bands(int count, const std::function<void(int index)>& work);

// How many pieces work of `amount` units is cut into for `run_pieces`: a few
// per thread, none of fewer than `least_piece` units, so that a thread the
// machine slows down leaves the rest to the others instead of holding them all
// up at the end. 1 on one thread.
int piece_count(std::int64_t amount, std::int64_t least_piece, int threads);
// The same for rows, in pieces as thin as `band_count` allows.
int piece_count(int rows, int threads);

// Calls work(index) for every index from 0 to count - 1 on up to `threads`
// threads (the calling thread among them), each index taken by the next thread
// to come free, and returns when all have finished.
void run_pieces(int count, int threads, const std::function<void(int index)>& work);

// Cuts [first_row, end_row) into `piece_count` bands and calls work(first, end)
// for each through `run_pieces`.
void run_in_bands(int first_row, int end_row, int threads, const std::function<void(int first, int end)>& work);

// Runs beside() on the calling thread while other threads call work(row) for the
// rows of [first_row, end_row), taken one at a time from the top; once beside()
// returns, the calling thread takes rows too. Returns when all have finished.
// With one thread, beside() runs first and then every row.
void run_rows_beside(int first_row, int end_row, int threads, const std::function<void(int row)>& work,
                     const std::function<void()>& beside);

}  // namespace rawvane
