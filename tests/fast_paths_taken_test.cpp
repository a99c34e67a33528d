// The fast paths whose results are the same as their plain twins', so that only
// a witness of their own shows they were taken: codes looked up in the table,
// the AVX2 build of the vector loops where the processor has it, pixel buffers
// on huge-page boundaries, work spread over threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/bounds_checked.h"
#include "common/conversion.h"
#include "common/huge_page_allocator.h"
#include "common/parallel.h"
#include "common/pixel_buffer.h"
#include "common/vector_width.h"
#include "decode/canon_code_tables.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"
#include "decode/nikon_code_table.h"
#include "decode/stream_bits.h"
#include "support/saved_state.h"

namespace rawvane {
namespace {

// ---- codes decoded through the table ------------------------------------------------

// A reader that counts the codes the lookup hands to the tree walk: it skips the
// bits the table has seen before walking on from there, and only then.
class walk_counting_bits {
public:
    explicit walk_counting_bits(std::span<const std::uint8_t> bytes) : bits_(bytes, 0) {}
    std::uint32_t peek(int n) { return bits_.peek(n); }
    void skip(int n) {
        ++walks_;
        bits_.skip(n);
    }
    void drop(int n) { bits_.drop(n); }
    std::uint32_t take(int n) { return bits_.take(n); }
    int walks() const { return walks_; }

private:
    stream_bits bits_;
    int walks_ = 0;
};

struct code_table_case {
    const char* name;
    std::span<const std::uint8_t> table;
    difference_size_rule size_of;
};

int nikon_size(int value) { return value; }
int canon_size(int value) { return value == 0xFF ? 0 : value & 15; }

// Every code of the Nikon table and of the Canon first-stage tables fits the
// table's bits: with the tables on none is walked, with them off every one.
TEST(TableLookupTaken, CodesThatFitTheTableAreNeverWalked) {
    std::mt19937 random(9);
    std::vector<std::uint8_t> bytes(20000);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    constexpr int codes = 10000;
    for (const code_table_case& c : {code_table_case{"Nikon", nikon_code_table, nikon_size},
                                     code_table_case{"Canon set 0", first_stage_table(0), canon_size},
                                     code_table_case{"Canon set 2", first_stage_table(2), canon_size}}) {
        SCOPED_TRACE(c.name);
        huff_node tree[first_tree_size] = {};
        build_tree(tree, c.table);
        for (const bool tables : {true, false}) {
            huff_lookup lookup;
            lookup.build(tree, c.size_of, tables);
            walk_counting_bits bits(bytes);
            for (int i = 0; i < codes; ++i) lookup.decode(bits);
            EXPECT_EQ(bits.walks(), tables ? 0 : codes);
        }
    }
}

// ---- the AVX2 build of the vector loops -----------------------------------------------

// As the kernel lists the processor's flags, apart from the compiler's own test.
bool processor_has_avx2() {
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("flags", 0) == 0) return (line + " ").find(" avx2 ") != std::string::npos;
    }
    return false;
}

int chosen_build = 0;
void wide_build() { chosen_build = 2; }
void baseline_build() { chosen_build = 1; }

TEST(WideVectorsTaken, WhereTheProcessorHasAvx2UnlessSwitchedOff) {
    if (!processor_has_avx2()) GTEST_SKIP() << "this processor has no AVX2: the baseline loops are the only ones it runs";
    testing::saved_environment_variable saved("RAWVANE_SIMD");
    ::unsetenv("RAWVANE_SIMD");
    const speed_settings speed = speed_settings::from_environment();
    EXPECT_TRUE(speed.wide_vectors);
    run_vector_loops<wide_build, baseline_build>(speed.wide_vectors);
    EXPECT_EQ(chosen_build, 2);
    ::setenv("RAWVANE_SIMD", "0", 1);
    EXPECT_FALSE(speed_settings::from_environment().wide_vectors);
    run_vector_loops<wide_build, baseline_build>(speed_settings::from_environment().wide_vectors);
    EXPECT_EQ(chosen_build, 1);
}

// ---- pixel buffers and scratch on huge pages ------------------------------------------

// The flags of the mapping that holds `address`, as the kernel lists them; empty
// where it cannot be read.
std::string mapping_flags(const void* address) {
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

// Where the kernel can give huge pages, a mapping asked to have them is flagged "hg".
void expect_huge_pages_asked(const void* address) {
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) return;
    const std::string flags = mapping_flags(address);
    if (flags.empty()) return;
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

constexpr std::size_t huge_page = std::size_t{2} << 20;

TEST(HugePagesTaken, APixelBufferStartsOnAHugePageBoundary) {
    if (bounds_checked_build) GTEST_SKIP() << "the sanitizer build takes its buffers from the heap, to check their bounds";
    for (const std::size_t count : {std::size_t{1}, std::size_t{2056} * 3088}) {
        SCOPED_TRACE(count);
        pixel* pixels = allocate_pixels(count);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pixels) % huge_page, 0u);
        expect_huge_pages_asked(pixels);
        release_pixels(pixels, count);
    }
}

TEST(HugePagesTaken, ScratchOfAQuarterOfOneOrMoreStartsOnOneAndAsksForThem) {
    if (bounds_checked_build) GTEST_SKIP() << "the sanitizer build takes its scratch from the heap, to check its bounds";
    // A band's scratch for interpolation on 4 threads comes to about 1.8 MB.
    for (const std::size_t bytes : {huge_page / 4, std::size_t{1800} << 10, 3 * huge_page}) {
        SCOPED_TRACE(bytes);
        const scratch_buffer scratch(bytes / 4, 4);
        ASSERT_NE(scratch.get(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(scratch.get()) % huge_page, 0u);
        expect_huge_pages_asked(scratch.get());
    }
}

TEST(HugePagesTaken, ALargeScratchArrayAsksForThem) {
    if (bounds_checked_build) GTEST_SKIP() << "the sanitizer build takes its arrays from the heap, to check their bounds";
    std::vector<std::int16_t, huge_page_allocator<std::int16_t>> scratch(std::size_t{3} << 20);
    expect_huge_pages_asked(scratch.data());
}

// ---- work over threads ----------------------------------------------------------------

// Each piece waits, for a few seconds at most, until every thread asked for has
// taken one: on threads that run at once they all have; one after the other, none had.
std::set<std::thread::id> threads_that_worked(int threads, int pieces,
                                              const std::function<void(const std::function<void()>&)>& run) {
    std::mutex lock;
    std::set<std::thread::id> seen;
    std::atomic<int> started{0};
    run([&] {
        {
            const std::lock_guard<std::mutex> hold(lock);
            seen.insert(std::this_thread::get_id());
        }
        ++started;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (started < std::min(threads, pieces) && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    });
    return seen;
}

// Pieces and bands of work asked to run on `threads` threads take that many at once, no more.
void expect_threads_at_once(int threads) {
    const auto pieces = threads_that_worked(threads, 16, [&](const std::function<void()>& piece) {
        run_pieces(16, threads, [&](int) { piece(); });
    });
    EXPECT_EQ(pieces.size(), static_cast<std::size_t>(threads));
    const auto bands = threads_that_worked(threads, 16, [&](const std::function<void()>& band) {
        run_in_bands(0, 1000, threads, [&](int, int) { band(); });
    });
    EXPECT_EQ(bands.size(), static_cast<std::size_t>(threads));
}

TEST(ThreadsTaken, AsManyAsAskedForWorkAtOnce) {
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        // In a pool as a run has it, however few processors the machine has.
        worker_pool workers(threads);
        workers.run([&] { expect_threads_at_once(threads); });
    }
}

// A pool's threads start with it, each as a thread of its own, before any work
// is given to it. A thread that takes very long to start is not waited for, so
// a pool on a machine too busy to start one is tried again.
TEST(ThreadsTaken, APoolStartsEachOfItsThreadsBeforeItsFirstWork) {
    for (const int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        int started = 0;
        for (int pool = 0; pool < 3 && started < threads - 1; ++pool) {
            const worker_pool workers(threads);
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (workers.threads_started() < threads - 1 && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            started = workers.threads_started();
        }
        EXPECT_EQ(started, threads - 1);
    }
}

TEST(ThreadsTaken, NoMoreThanAskedForWhereThePoolHasMore) {
    worker_pool workers(8);
    workers.run([] { expect_threads_at_once(3); });
}

}  // namespace
}  // namespace rawvane
