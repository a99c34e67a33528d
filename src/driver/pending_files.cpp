#include "driver/pending_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace rawvane {

namespace {

// Signals whose default action ends the program and that a user, a terminal,
// a shell or a resource limit sends.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ};
// Signals of a fault of the program itself, which end it too. Each goes on to
// what handled it before (by default, the program ends with a core dump), the
// files removed first.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int fault_count = static_cast<int>(std::size(fault_signals));

// More outputs than this at once in one process would each be slower than one.
constexpr int slot_count = 64;

enum slot_state : int { free_slot, claimed, holds_file };

// The one mutable state of the program outside the run's records. A signal
// handler is given no argument to find a record by, so what it must remove has
// to be where it can reach it; and it lives for the process, not for one run.
// Plain storage and lock-free atomics only: the signal handler reads them.
struct slot {
    std::atomic<int> state{free_slot};
    char path[PATH_MAX] = {};
};
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
// All zero, so set up before the program starts: a start that wrote each slot
// would fault in 64 pages that most runs never use.
constinit slot slots[slot_count];
static_assert(std::atomic<int>::is_always_lock_free);

// Threads inside a step; whether the clean-up has begun, after which no step
// starts; and whether it has removed the files.
std::atomic<int> steps_running{0};
std::atomic<bool> ending{false};
std::atomic<bool> cleaned{false};
// What handled each fault signal before.
struct sigaction faulted_before[fault_count] = {};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The signals a step holds off, and each handler while it runs: the ending ones,
// and the faults' when they are sent. A fault the processor raises while its
// signal is held ends the program at once.
sigset_t held_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ending_signals) sigaddset(&set, signal_number);
    for (int signal_number : fault_signals) sigaddset(&set, signal_number);
    return set;
}

// Holds the signals off in this thread for the length of a step.
class step {
public:
    step() {
        const sigset_t set = held_set();
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
        steps_running.fetch_add(1);
        if (ending.load()) {
            // The clean-up has begun elsewhere and ends the program soon; this
            // step must not add a file it would miss.
            steps_running.fetch_sub(1);
            for (;;) ::pause();
        }
    }
    ~step() {
        steps_running.fetch_sub(1);
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    step(const step&) = delete;
    step& operator=(const step&) = delete;

private:
    sigset_t saved_;
};

// Starts the clean-up: false when it has begun already, in another thread.
bool begin_ending() {
    if (ending.exchange(true)) return false;
    while (steps_running.load() != 0) ::poll(nullptr, 0, 1);
    for (slot& each : slots)
        if (each.state.load() == holds_file) ::unlink(each.path);
    cleaned.store(true);
    return true;
}

extern "C" void remove_pending_and_reraise(int signal_number) {
    // A second signal waits for the first one's clean-up to end the program.
    if (!begin_ending())
        for (;;) ::pause();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);  // delivered as the handler returns
}

extern "C" void remove_pending_after_fault(int signal_number, siginfo_t* info, void*) {
    // A fault during another thread's clean-up waits for it to end; one after
    // it (the sanitizers' report aborts) goes straight on.
    if (!begin_ending())
        while (!cleaned.load()) ::poll(nullptr, 0, 1);
    const auto* const found = std::find(std::begin(fault_signals), std::end(fault_signals), signal_number);
    ::sigaction(signal_number, &faulted_before[found - std::begin(fault_signals)], nullptr);
    // A fault the processor raised happens again as the handler returns; one
    // that was sent (abort, kill) is sent again.
    if (info->si_code <= 0) std::raise(signal_number);
}

}  // namespace

void install_pending_cleanup() {
    struct sigaction action {};
    action.sa_handler = remove_pending_and_reraise;
    action.sa_mask = held_set();
    for (int signal_number : ending_signals) {
        struct sigaction inherited {};
        if (::sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        ::sigaction(signal_number, &action, nullptr);
    }
    struct sigaction on_fault {};
    on_fault.sa_sigaction = remove_pending_after_fault;
    on_fault.sa_flags = SA_SIGINFO;
    on_fault.sa_mask = held_set();
    for (int index = 0; index < fault_count; ++index) {
        struct sigaction inherited {};
        if (::sigaction(fault_signals[index], nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN ||
            inherited.sa_sigaction == remove_pending_after_fault)
            continue;
        faulted_before[index] = inherited;
        ::sigaction(fault_signals[index], &on_fault, nullptr);
    }
}

int create_pending(const std::string& pattern, int& slot_index) {
    if (pattern.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (slot_index = 0; slot_index < slot_count; ++slot_index) {
        int expected = free_slot;
        if (slots[slot_index].state.compare_exchange_strong(expected, claimed)) break;
    }
    if (slot_index == slot_count) {
        errno = EMFILE;
        return -1;
    }
    slot& claimed_slot = slots[slot_index];
    std::memcpy(claimed_slot.path, pattern.c_str(), pattern.size() + 1);
    step creating;
    const int descriptor = ::mkostemp(claimed_slot.path, O_CLOEXEC);
    claimed_slot.state.store(descriptor < 0 ? free_slot : holds_file);
    return descriptor;
}

bool rename_pending(int slot_index, const char* final_path) {
    slot& renamed = slots[slot_index];
    step renaming;
    if (std::rename(renamed.path, final_path) != 0) return false;
    renamed.state.store(free_slot);
    return true;
}

void remove_pending(int slot_index) {
    slot& removed = slots[slot_index];
    const int error = errno;
    step removing;
    ::unlink(removed.path);
    removed.state.store(free_slot);
    errno = error;
}

}  // namespace rawvane
