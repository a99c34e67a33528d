#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace rawvane {

namespace {

// A band of fewer rows than this is over before a new thread would have started.
constexpr int least_band_rows = 16;
// Pieces per thread for work handed out as threads come free.
constexpr int pieces_per_thread = 4;
// More threads than this only add start-up cost on any machine we run on.
constexpr long most_threads = 256;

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

}  // namespace

int threads_from_environment() {
    if (int chosen = chosen_threads()) return chosen;
    return static_cast<int>(std::clamp<long>(usable_processors(), 1, most_threads));
}

int band_count(int rows, int threads) {
    return std::clamp(rows / least_band_rows, 1, std::max(threads, 1));
}

row_band band_of(int first_row, int end_row, int count, int index) {
    const long long rows = std::max(0, end_row - first_row);
    const auto start = [&](int i) { return first_row + static_cast<int>(rows * i / count); };
    return {start(index), start(index + 1)};
}

void run_bands(int count, const std::function<void(int index)>& work) {
    // An exception (a failed allocation) must not end the process from another
    // thread: the first one thrown is kept and thrown again on the calling
    // thread once every band has finished.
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
    std::vector<std::thread> threads;
    std::vector<int> refused;
    threads.reserve(static_cast<std::size_t>(std::max(count - 1, 0)));
    for (int index = 1; index < count; ++index) {
        try {
            threads.emplace_back(guarded, index);
        } catch (const std::system_error&) {
            refused.push_back(index);
        }
    }
    if (count > 0) guarded(0);
    for (int index : refused) guarded(index);
    for (std::thread& thread : threads) thread.join();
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
