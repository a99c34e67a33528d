// The default number of threads is the number of processors the process may
// run on, as taskset or a container's limit narrows them, not the machine's.
#include <gtest/gtest.h>

#include <sched.h>

#include "common/parallel.h"
#include "support/saved_state.h"

namespace rawvane {
namespace {

TEST(ThreadCount, IsTheProcessorsTheProcessMayRunOnUnlessTheEnvironmentSaysOtherwise) {
    testing::saved_environment_variable saved_threads("RAWVANE_THREADS");
    testing::saved_affinity saved;
    ::unsetenv("RAWVANE_THREADS");
    EXPECT_EQ(threads_from_environment(), CPU_COUNT(&saved.processors()));
    // Narrowed to one processor, then to two where the machine has them.
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&narrowed) < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &saved.processors())) continue;
        CPU_SET(cpu, &narrowed);
        ASSERT_EQ(::sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        EXPECT_EQ(threads_from_environment(), CPU_COUNT(&narrowed));
    }
    ::setenv("RAWVANE_THREADS", "5", 1);
    EXPECT_EQ(threads_from_environment(), 5);
    ::setenv("RAWVANE_THREADS", "many", 1);
    EXPECT_EQ(threads_from_environment(), CPU_COUNT(&narrowed));
}

}  // namespace
}  // namespace rawvane
