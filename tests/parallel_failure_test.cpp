// A failed allocation on one of the worker threads comes back to the caller,
// where the driver turns it into a status, instead of ending the process.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "common/parallel.h"

namespace rawvane {
namespace {

TEST(ParallelFailure, IsThrownOnTheCallingThreadAfterEveryBandHasRun) {
    for (const int failing : {0, 2}) {  // the calling thread's band, and another thread's
        std::atomic<int> finished{0};
        EXPECT_THROW(run_bands(4,
                               [&](int index) {
                                   if (index == failing) throw std::bad_alloc();
                                   ++finished;
                               }),
                     std::bad_alloc);
        EXPECT_EQ(finished.load(), 3) << "failing band " << failing;
    }
}

TEST(ParallelFailure, ReachesTheCallerOfPiecesTakenAsThreadsComeFree) {
    std::atomic<int> taken{0};
    EXPECT_THROW(run_pieces(16, 4,
                            [&](int index) {
                                ++taken;
                                if (index == 5) throw std::bad_alloc();
                            }),
                 std::bad_alloc);
    // The thread that failed stops taking pieces; the others take the rest.
    EXPECT_EQ(taken.load(), 16);
}

}  // namespace
}  // namespace rawvane
