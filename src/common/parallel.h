// Row bands over threads. Each band is handed to one thread and writes only
// its own rows, so the result never depends on how many threads ran.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <utility>
#include <vector>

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

// Where piece `index` of `count` pieces of work of `amount` units begins (piece
// `count` begins at `amount`). The pieces are for `run_pieces`, which hands them
// out in order: each is a little smaller than the one before, down to a third
// of the first or a little more, so that the threads which take the small last
// ones as they come free finish close together.
std::int64_t piece_start(std::int64_t amount, int count, int index);

// The room to reserve for each piece of work cut at `bounds` (each piece's
// start, then the end, in any unit), of `amount` units in all: its share of
// them by its share of the span, near enough, a quarter more, and `extra`.
std::vector<std::size_t> reserved_shares(std::int64_t amount, const std::vector<std::uint64_t>& bounds,
                                         std::size_t extra);

// Band `index` of `count` bands that cover [first_row, end_row) top to bottom,
// cut as `piece_start` cuts pieces.
row_band band_of(int first_row, int end_row, int count, int index);

class thread_gathering;

// The threads that the calls below share for a whole run, started once: work
// run through `run` has `threads` threads at most, however few processors the
// process may use, and fewer where the address space is too limited for their
// stacks or the system's limits on processes leave room for fewer. Outside
// any pool the calls below take the threads of the task library's default one.
class worker_pool {
public:
    explicit worker_pool(int threads);
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    // How many of the threads started with the pool, each as a thread of its
    // own, have come to wait for the others (none where the address space is
    // limited: those are started otherwise).
    int threads_started() const;

    template <typename Work>
    auto run(Work&& work) {
        return arena_.execute(std::forward<Work>(work));
    }

private:
    void start_every_thread();

    bool room_limited_ = false;
    int threads_;
    // Without a limit as high, the library would take fewer threads than asked
    // for and say so on standard error, which belongs to the files' messages.
    tbb::global_control limit_;
    tbb::task_arena arena_;
    // Where the threads started with the pool wait for each other.
    std::unique_ptr<thread_gathering> started_;
};

// Calls work(index) for every index from 0 to count - 1 (index 0 on the calling
// thread) on as many of the pool's threads as are free, and returns when all
// have finished. The calls must not wait for each other: with no thread free,
// the calling thread makes them one after another. An exception thrown by any
// of them is thrown again on the calling thread after all have finished.
void run_bands(int count, const std::function<void(int index)>& work);

// How many pieces work of `amount` units is cut into for `run_pieces`: a few
// per thread, of `least_piece` units at least on average, so that a thread the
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
