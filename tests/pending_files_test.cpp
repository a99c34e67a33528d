// Temporary files pending at once, in one process and from several threads:
// a signal that ends the program leaves none of them, however it falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/bounds_checked.h"
#include "driver/pending_files.h"
#include "support/cli.h"

namespace rawvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string pattern_in(const fs::path& folder) { return (folder / ".rawvane-XXXXXX").string(); }

// Runs `work` in a child process with the clean-up installed; returns how the child ended.
int in_child(const std::function<void()>& work, std::chrono::microseconds signal_after = {}, int signal_number = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The faults that end a child are made on purpose.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        install_pending_cleanup();
        work();
        ::_exit(0);
    }
    if (signal_number) {
        std::this_thread::sleep_for(signal_after);
        ::kill(child, signal_number);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Three files pending, and one renamed into place as "kept", before `then`.
void pending_then(const fs::path& folder, const std::function<void()>& then) {
    int slot = -1;
    for (int i = 0; i < 3; ++i) ::close(create_pending(pattern_in(folder), slot));
    ::close(create_pending(pattern_in(folder), slot));
    rename_pending(slot, (folder / "kept").c_str());
    then();
}

TEST(PendingFiles, EndingSignalRemovesEveryOneAndOnlyThem) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        testing::temp_dir dir;
        const int status = in_child([&] {
            pending_then(dir.path(), [&] {
                int slot = -1;
                ::close(create_pending(pattern_in(dir.path()), slot));
                remove_pending(slot);
                std::raise(signal_number);
            });
        });
        EXPECT_EQ(status, 128 + signal_number);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kept"}) << signal_number;
    }
}

// Threads that create and rename files as fast as they can, and a signal at a
// moment that moves from run to run: whenever it comes, no temporary file stays.
// SIGABRT is sent as a fault's signal can be, at any step.
TEST(PendingFiles, SignalAmongBusyThreadsLeavesNone) {
    testing::temp_dir dir;
    constexpr int signals[] = {SIGINT, SIGTERM, SIGABRT};
    for (int run = 0; run < 40; ++run) {
        const int signal_number = signals[run % 3];
        const int status = in_child(
            [&] {
                std::vector<std::thread> threads;
                for (int t = 0; t < 4; ++t) {
                    threads.emplace_back([&, t] {
                        const std::string final_path = (dir / ("final" + std::to_string(t))).string();
                        for (int slot = -1;;) {
                            ::close(create_pending(pattern_in(dir.path()), slot));
                            rename_pending(slot, final_path.c_str());
                        }
                    });
                }
                for (auto& thread : threads) thread.join();
            },
            std::chrono::microseconds(2000 + 250 * run), signal_number);
        EXPECT_EQ(status, 128 + signal_number);
        for (const auto& name : names_in(dir.path())) ASSERT_EQ(name.rfind("final", 0), 0u) << "run " << run;
    }
}

// A store to the first page, which is never mapped, through an address the
// compiler cannot see through.
void write_to_unmapped_page() {
    volatile std::uintptr_t address = 64;
    *reinterpret_cast<volatile int*>(address) = 1;  // NOLINT(performance-no-int-to-ptr)
}

// A fault of the program's own, raised by the processor or sent, in the main
// thread or another: the files go first, and the fault then ends the program as
// it would have (under the sanitizers, by their report).
TEST(PendingFiles, FaultRemovesEveryOneAndEndsAsBefore) {
    struct fault_case {
        const char* name;
        int signal_number;
        std::function<void()> fault;
    };
    const fault_case cases[] = {
        {"a store to an unmapped page", SIGSEGV, write_to_unmapped_page},
        {"the same in another thread", SIGSEGV, [] { std::thread(write_to_unmapped_page).join(); }},
        {"abort", SIGABRT, [] { std::abort(); }},
        {"a bus error raised", SIGBUS, [] { std::raise(SIGBUS); }},
        {"an arithmetic fault sent by kill", SIGFPE, [] { ::kill(::getpid(), SIGFPE); }},
    };
    for (const fault_case& each : cases) {
        testing::temp_dir dir;
        const int status = in_child([&] { pending_then(dir.path(), each.fault); });
        if (bounds_checked_build)
            EXPECT_NE(status, 0) << each.name;
        else
            EXPECT_EQ(status, 128 + each.signal_number) << each.name;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kept"}) << each.name;
    }
}

// A handler of a fault that was there before the clean-up was installed still
// has the fault, once the files are gone.
TEST(PendingFiles, FaultGoesOnToTheHandlerBefore) {
    testing::temp_dir dir;
    const int status = in_child([&] {
        struct sigaction before {};
        before.sa_handler = [](int) { ::_exit(42); };
        ::sigaction(SIGSEGV, &before, nullptr);
        install_pending_cleanup();
        pending_then(dir.path(), write_to_unmapped_page);
    });
    EXPECT_EQ(status, 42);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kept"});
}

// A fault's signal that was ignored before stays ignored when sent, and the
// files go on being written.
TEST(PendingFiles, IgnoredFaultSignalStaysIgnored) {
    testing::temp_dir dir;
    const int status = in_child([&] {
        std::signal(SIGFPE, SIG_IGN);
        install_pending_cleanup();
        pending_then(dir.path(), [] { std::raise(SIGFPE); });
        int slot = -1;
        ::close(create_pending(pattern_in(dir.path()), slot));
        rename_pending(slot, (dir / "after").c_str());
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(dir / "after"));
}

}  // namespace
}  // namespace rawvane
