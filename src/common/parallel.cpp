#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#include <thread>
#include <vector>

#include "common/process_limits.h"

namespace rawvane {

namespace {

// A band of fewer rows than this is over before a new thread would have started.
constexpr int least_band_rows = 16;
// Pieces per thread for work handed out as threads come free.
constexpr int pieces_per_thread = 4;
// More threads than this only add start-up cost on any machine we run on.
constexpr long most_threads = 256;
// The address space the C library's allocator reserves for a thread's own heap.
constexpr std::int64_t thread_heap_bytes = std::int64_t{64} << 20;

// The setting of RAWVANE_THREADS, or 0 when it names no whole number from 1 up.
int chosen_threads() {
    const char* text = std::getenv("RAWVANE_THREADS");
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1) return 0;
    return static_cast<int>(std::min(value, most_threads));
}

// The processors this process may run on (its CPU affinity, which taskset and
// container limits narrow), or the machine's when the affinity cannot be read.
long usable_processors() {
    // The set grows until it covers every processor the system numbers.
    for (int processors = CPU_SETSIZE; processors <= (1 << 16); processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (!set) break;
        const std::size_t size = CPU_ALLOC_SIZE(processors);
        const bool read = ::sched_getaffinity(0, size, set) == 0;
        const int error = errno;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (read) return count;
        if (error != EINVAL) break;
    }
    return std::thread::hardware_concurrency();
}

// How long a pool's threads wait for each other at its start: they take a
// fraction of a millisecond to start, and those that came are not kept from
// the run's work for longer by one that does not.
constexpr std::chrono::milliseconds workers_patience{10};
// Where each thread must be started before the pictures take the room.
constexpr std::chrono::milliseconds room_patience{200};

}  // namespace

// Threads that wait, asleep, until all that are expected have arrived, or
// until their patience runs out or they are released.
class thread_gathering {
public:
    explicit thread_gathering(int expected) : expected_(expected) {}

    void arrive_and_wait(std::chrono::milliseconds patience) {
        std::unique_lock lock(lock_);
        arrived_.insert(std::this_thread::get_id());
        if (++arrivals_ >= expected_) all_in_.notify_all();
        all_in_.wait_for(lock, patience, [&] { return arrivals_ >= expected_ || released_; });
        ++left_;
        all_in_.notify_all();
    }

    int threads_arrived() {
        const std::scoped_lock lock(lock_);
        return static_cast<int>(arrived_.size());
    }

    // Lets every thread go at once, and returns when all that were expected
    // have arrived and gone.
    void release_and_wait_until_all_left() {
        std::unique_lock lock(lock_);
        released_ = true;
        all_in_.notify_all();
        all_in_.wait(lock, [&] { return left_ >= expected_; });
    }

private:
    const int expected_;
    int arrivals_ = 0;
    int left_ = 0;
    bool released_ = false;
    std::set<std::thread::id> arrived_;
    std::mutex lock_;
    std::condition_variable all_in_;
};

int threads_from_environment() {
    if (int chosen = chosen_threads()) return chosen;
    return static_cast<int>(std::clamp<long>(usable_processors(), 1, most_threads));
}

int band_count(int rows, int threads) {
    return std::clamp(rows / least_band_rows, 1, std::max(threads, 1));
}

std::int64_t piece_start(std::int64_t amount, int count, int index) {
    // Piece i has 3c - 2i - 1 shares of the 2c x c, where c is the count, so the
    // pieces before piece i have i x (3c - i) of them.
    const std::int64_t pieces = std::max(count, 1);
    const std::int64_t i = std::clamp<std::int64_t>(index, 0, pieces);
    const std::int64_t shares = 2 * pieces * pieces;
    const std::int64_t before = i * (3 * pieces - i);
    const std::int64_t whole = std::max<std::int64_t>(amount, 0);
    // Split so that no product can overflow.
    return whole / shares * before + whole % shares * before / shares;
}

std::vector<std::size_t> reserved_shares(std::int64_t amount, const std::vector<std::uint64_t>& bounds,
                                         std::size_t extra) {
    std::vector<std::size_t> reserved;
    if (bounds.size() < 2) return reserved;
    // In doubles no product can overflow, and room need not be exact.
    const auto units = static_cast<double>(std::max<std::int64_t>(amount, 0));
    const auto span = static_cast<double>(bounds.back() - bounds.front());
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        const auto share =
            span > 0 ? static_cast<std::size_t>(units * static_cast<double>(bounds[k + 1] - bounds[k]) / span) : 0;
        reserved.push_back(share + share / 4 + extra);
    }
    return reserved;
}

row_band band_of(int first_row, int end_row, int count, int index) {
    const std::int64_t rows = std::max(0, end_row - first_row);
    const auto start = [&](int i) { return first_row + static_cast<int>(piece_start(rows, count, i)); };
    return {start(index), start(index + 1)};
}

// The threads a pool can count on. The task library ends the process when the
// system refuses it a thread, so where the address space is limited (ulimit -v)
// a pool takes only as many as leave at least half of what is still free to the
// pictures, and starts them at once, before anything else takes the room.
int threads_with_room(int threads, bool& limited) {
    rlimit address_space{};
    limited = ::getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur != RLIM_INFINITY;
    if (!limited) return threads;
    long used_pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &used_pages) != 1) used_pages = 0;
        std::fclose(statm);
    }
    const auto used = static_cast<std::int64_t>(used_pages) * ::sysconf(_SC_PAGESIZE);
    const auto limit = static_cast<std::int64_t>(std::min<rlim_t>(address_space.rlim_cur, INT64_MAX));
    // A thread holds its stack, and the C library reserves a heap of its own
    // for each thread that allocates.
    const auto per_thread = static_cast<std::int64_t>(
                                tbb::global_control::active_value(tbb::global_control::thread_stack_size)) +
                            thread_heap_bytes;
    const std::int64_t affordable = std::max<std::int64_t>(limit - used, 0) / 2 / per_thread;
    return static_cast<int>(std::clamp<std::int64_t>(affordable + 1, 1, threads));
}

// The threads the address space and the limits on processes leave a pool.
int threads_allowed(int threads, bool& room_limited) {
    const int with_room = threads_with_room(std::max(threads, 1), room_limited);
    return 1 + threads_the_process_limits_allow(with_room - 1);
}

worker_pool::worker_pool(int threads)
    : threads_(threads_allowed(threads, room_limited_)),
      limit_(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads_)),
      arena_(threads_) {
    if (room_limited_) {
        start_every_thread();
        return;
    }
    // The library starts its threads once there is work for them, one after
    // another, and those it starts close together tend to share a processor
    // until the system moves one. Handed tasks now that wait, asleep, for each
    // other, they start while the run reads its first file, each as a thread of
    // its own, and the system wakes each onto a processor that is free.
    if (threads_ == 1) return;
    started_ = std::make_unique<thread_gathering>(threads_ - 1);
    for (int thread = 1; thread < threads_; ++thread)
        arena_.enqueue([workers = started_.get()] { workers->arrive_and_wait(workers_patience); });
}

worker_pool::~worker_pool() {
    // A run that ends at once may end before the threads have come: they are
    // let go, and the gathering they share outlives the last of them.
    if (started_) started_->release_and_wait_until_all_left();
}

int worker_pool::threads_started() const { return started_ ? started_->threads_arrived() : 0; }

void worker_pool::start_every_thread() {
    // Each band waits for all to have started, so that each one is taken by a
    // thread of its own, which the library starts for it.
    thread_gathering every_thread(threads_);
    arena_.execute([&] { run_bands(threads_, [&](int) { every_thread.arrive_and_wait(room_patience); }); });
}

void run_bands(int count, const std::function<void(int index)>& work) {
    // An exception (a failed allocation) must not cancel the other bands: the
    // first one thrown is kept and thrown again once every band has finished.
    std::exception_ptr first_failure;
    std::mutex failure_lock;
    const auto guarded = [&](int index) {
        try {
            work(index);
        } catch (...) {
            const std::scoped_lock lock(failure_lock);
            if (!first_failure) first_failure = std::current_exception();
        }
    };
    if (count == 1) guarded(0);
    if (count > 1) {
        // While it waits, the calling thread takes only bands of this call, never
        // the work of another file of a batch, whose end it would then wait for.
        tbb::this_task_arena::isolate([&] {
            tbb::task_group bands;
            for (int index = 1; index < count; ++index) {
                // A band the library has no room to hand on is run here instead.
                try {
                    bands.run([&guarded, index] { guarded(index); });
                } catch (const std::bad_alloc&) {
                    guarded(index);
                }
            }
            guarded(0);
            bands.wait();
        });
    }
    if (first_failure) std::rethrow_exception(first_failure);
}

int piece_count(std::int64_t amount, std::int64_t least_piece, int threads) {
    const std::int64_t most = std::max<std::int64_t>(amount / least_piece, 1);
    const auto used = std::min<std::int64_t>(most, std::max(threads, 1));
    return used == 1 ? 1 : static_cast<int>(std::min(most, used * pieces_per_thread));
}

int piece_count(int rows, int threads) { return piece_count(rows, least_band_rows, threads); }

void run_pieces(int count, int threads, const std::function<void(int index)>& work) {
    std::atomic<int> next{0};
    run_bands(std::min(count, std::max(threads, 1)), [&](int) {
        for (int index = next++; index < count; index = next++) work(index);
    });
}

void run_in_bands(int first_row, int end_row, int threads, const std::function<void(int first, int end)>& work) {
    const int count = piece_count(end_row - first_row, threads);
    run_pieces(count, threads, [&](int index) {
        const row_band band = band_of(first_row, end_row, count, index);
        work(band.first, band.end);
    });
}

void run_rows_beside(int first_row, int end_row, int threads, const std::function<void(int row)>& work,
                     const std::function<void()>& beside) {
    // Rows are handed out one at a time as threads come free, not cut into bands
    // in advance: the calling thread joins in whenever beside() is done, and no
    // thread is left alone with the end of a band. A row is far more work than taking it.
    std::atomic<int> next{first_row};
    run_bands(band_count(end_row - first_row, threads), [&](int index) {
        if (index == 0) beside();
        for (int row = next++; row < end_row; row = next++) work(row);
    });
}

}  // namespace rawvane
