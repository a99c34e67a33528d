#include "common/mapping_watch.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace rawvane {

namespace {

// More files than this mapped at once: the others are read instead.
constexpr int watch_count = 256;

// The signal handler is given no argument to find a reader by, so the watches
// are where it can reach them. Plain storage and lock-free atomics only.
struct watch {
    // Set last and cleared first, so that the handler sees a whole watch or none.
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};  // page-rounded
    std::atomic<bool> taken{false};
    std::atomic<bool> failed{false};
};
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
constinit watch watches[watch_count];
// What handled SIGBUS before: faults outside every watch are its.
struct sigaction handled_before {};
std::once_flag handler_installed;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);

void on_bus_error(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (watch& entry : watches) {
        const std::uintptr_t start = entry.start.load(std::memory_order_acquire);
        const std::uintptr_t end = entry.end.load();
        if (start == 0 || address < start || address >= end) continue;
        const std::uintptr_t into_page = address & (static_cast<std::uintptr_t>(::getpagesize()) - 1);
        char* const page = static_cast<char*>(info->si_addr) - into_page;
        // Zeros from the failed page on: the reader goes on to its end without
        // another fault, and the file is reported instead of converted.
        if (::mmap(page, end - (address - into_page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED)
            break;
        entry.failed.store(true);
        return;
    }
    // Not a watched read: the fault happens again, and goes where it went before
    // (by default, the program ends).
    ::sigaction(SIGBUS, &handled_before, nullptr);
}

void install_handler() {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &handled_before);
}

}  // namespace

int watch_mapping(const void* start, std::size_t length) {
    std::call_once(handler_installed, install_handler);
    const auto page = static_cast<std::uintptr_t>(::getpagesize());
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    for (int index = 0; index < watch_count; ++index) {
        watch& entry = watches[index];
        bool free = false;
        if (!entry.taken.compare_exchange_strong(free, true)) continue;
        entry.failed.store(false);
        entry.end.store((first + length + page - 1) & ~(page - 1));
        entry.start.store(first, std::memory_order_release);
        return index;
    }
    return -1;
}

bool mapping_read_failed(int watch) { return watch >= 0 && watches[watch].failed.load(); }

void stop_watching(int watch) {
    if (watch < 0) return;
    watches[watch].start.store(0);
    watches[watch].taken.store(false);
}

}  // namespace rawvane
