// How steady the machine is, at the time, for work on several threads at once,
// which the thread-scaling figures of run.sh depend on. By turns: rounds of
// threads doing arithmetic in registers alone, and rounds of threads each
// filling and reading back a buffer of its own, larger than the caches. Prints
// the median and the fastest round of each kind in milliseconds, and how far
// the median lies above the fastest. On a shared machine whose memory others
// keep busy, the second kind slows down while the first does not.
//
// usage: host_probe [rounds [threads]]     (defaults: 15 rounds, 4 threads)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t arithmetic_steps = 20'000'000;
constexpr std::size_t buffer_bytes = std::size_t{32} << 20;
constexpr int passes_over_buffer = 3;
constexpr std::size_t cache_line = 64;

std::uint64_t arithmetic() {
    std::uint64_t a = 1, b = 2;
    for (std::uint64_t i = 0; i < arithmetic_steps; ++i) {
        a = a * 6364136223846793005ULL + b;
        b ^= a >> 13;
    }
    return a + b;
}

std::uint64_t memory_traffic(unsigned char* buffer) {
    std::uint64_t sum = 0;
    for (int pass = 0; pass < passes_over_buffer; ++pass) {
        std::memset(buffer, pass, buffer_bytes);
        for (std::size_t at = 0; at < buffer_bytes; at += cache_line) sum += buffer[at];
    }
    return sum;
}

// Milliseconds for `threads` threads to each run work(thread).
double time_round(std::size_t threads, const std::function<void(std::size_t)>& work) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    running.reserve(threads);
    for (std::size_t thread = 0; thread < threads; ++thread) running.emplace_back(work, thread);
    for (auto& thread : running) thread.join();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void print_kind(const char* name, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("%s %.1f ms (fastest %.1f, median +%.0f%%)", name, median, times.front(),
                100 * (median / times.front() - 1));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = std::max(argc > 1 ? std::atoi(argv[1]) : 15, 1);
    const auto threads = static_cast<std::size_t>(std::max(argc > 2 ? std::atoi(argv[2]) : 4, 1));
    std::vector<std::unique_ptr<unsigned char[]>> buffers;
    buffers.reserve(threads);
    for (std::size_t thread = 0; thread < threads; ++thread) {
        buffers.emplace_back(new unsigned char[buffer_bytes]);
        std::memset(buffers.back().get(), 1, buffer_bytes);  // faulted in before any round
    }
    // Each thread's results, read once at the end, so that no work can be left out.
    std::vector<std::uint64_t> results(threads);
    std::vector<double> arithmetic_times, memory_times;
    for (int round = 0; round < rounds; ++round) {
        arithmetic_times.push_back(time_round(threads, [&](std::size_t thread) { results[thread] += arithmetic(); }));
        memory_times.push_back(
            time_round(threads, [&](std::size_t thread) { results[thread] += memory_traffic(buffers[thread].get()); }));
    }
    volatile std::uint64_t kept = 0;
    for (const std::uint64_t result : results) kept = kept + result;
    std::printf("on %zu threads, %d rounds of each: ", threads, rounds);
    print_kind("arithmetic", arithmetic_times);
    std::printf(", ");
    print_kind("memory", memory_times);
    std::printf("\n");
    return 0;
}
