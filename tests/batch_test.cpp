// A run of several files converts several at once. Whatever it does, it must
// come to what a run that takes one file after another (one thread) comes to:
// the same outputs, the same standard output and standard error, byte for byte,
// and the same exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "driver/batch.h"
#include "identify/camera_table.h"
#include "support/camera_files.h"
#include "support/cli.h"
#include "support/saved_state.h"

namespace rawvane {
namespace {

namespace fs = std::filesystem;
using testing::cli_launch;
using testing::cli_result;
using testing::temp_dir;

using folder_contents = std::map<std::string, std::string>;

folder_contents contents_of(const fs::path& folder) {
    folder_contents found;
    for (const auto& entry : fs::directory_iterator(folder))
        found[entry.path().filename().string()] = testing::read_file(entry.path());
    return found;
}

void put(const fs::path& path, const std::vector<std::uint8_t>& content) { testing::write_file(path, content); }

void put_text(const fs::path& path, const std::string& text) {
    put(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// One file of each loader family, the smaller cameras, with a file of each
// kind of trouble among them (every camera in one batch is left to
// tools/same-outputs.sh, which takes minutes). The Nikon compressed file
// leaves its trees to the Canon compressed one after it. Some files depend on
// an earlier file of the run: "x.ppm" is the output of "x.crw" (here a camera
// file that the first picture replaces), and "./EOSD30.crw" names the output
// an earlier file wrote.
std::vector<std::string> fill_mixed_folder(const fs::path& dir) {
    std::vector<std::string> args;
    for (const char* name : {"PowerShot600", "PowerShotA5", "NikonD1", "EOSD30", "NikonD1Uncompressed"}) {
        put(dir / (std::string(name) + ".crw"), testing::generated_camera_file(name).bytes);
        args.push_back(std::string(name) + ".crw");
    }
    const auto& nikon = testing::generated_camera_file("NikonD1").bytes;
    put(dir / "cut.nef", {nikon.begin(), nikon.begin() + static_cast<std::ptrdiff_t>(nikon.size() * 3 / 5)});
    put_text(dir / "notes.crw", "not a camera file\n");
    put(dir / "x.crw", testing::generated_camera_file("PowerShotA5").bytes);
    put(dir / "x.ppm", testing::generated_camera_file("PowerShot600").bytes);
    const std::vector<std::string> troubles = {"cut.nef", "missing.crw", "notes.crw", "./EOSD30.crw", "x.crw", "x.ppm"};
    args.insert(args.begin() + 3, troubles.begin(), troubles.begin() + 3);
    args.insert(args.end(), troubles.begin() + 3, troubles.end());
    const std::vector<std::string> again(args.begin(), args.begin() + 4);
    args.insert(args.end(), again.begin(), again.end());  // their outputs already written
    return args;
}

// "f<i><extension>", built by appending: GCC 12 warns wrongly about the sum of strings.
std::string numbered(int i, const char* extension) {
    std::string name = "f";
    name += std::to_string(i);
    name += extension;
    return name;
}

struct run_in_folder {
    cli_result result;
    folder_contents left;
};

run_in_folder run_with_threads(const std::vector<std::string>& options, const std::string& threads,
                               cli_launch launch = {}) {
    temp_dir dir;
    std::vector<std::string> args = options;
    for (std::string& file : fill_mixed_folder(dir.path())) args.push_back(file);
    launch.cwd = dir.path();
    launch.environment.emplace_back("RAWVANE_THREADS", threads);
    run_in_folder run{testing::run_rawvane(args, launch), {}};
    run.left = contents_of(dir.path());
    return run;
}

class Batch : public ::testing::TestWithParam<std::vector<std::string>> {};

// Asked for more threads than the processors it may run on (taskset, a
// container), the batch still says nothing of its own on standard error.
TEST(BatchOnOneProcessor, ComesToWhatOneFileAfterAnotherComesTo) {
    const testing::saved_affinity saved;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&one) == 0; ++cpu)
        if (CPU_ISSET(cpu, &saved.processors())) CPU_SET(cpu, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const run_in_folder serial = run_with_threads({"-c"}, "1");
    const run_in_folder batch = run_with_threads({"-c"}, "6");
    EXPECT_EQ(batch.result.status, serial.result.status);
    EXPECT_EQ(batch.result.err, serial.result.err);
    EXPECT_TRUE(batch.result.out == serial.result.out) << "standard output differs";
}

TEST_P(Batch, ComesToWhatOneFileAfterAnotherComesTo) {
    const run_in_folder serial = run_with_threads(GetParam(), "1");
    const run_in_folder batch = run_with_threads(GetParam(), "6");
    EXPECT_EQ(serial.result.status, 2);
    EXPECT_EQ(batch.result.status, serial.result.status);
    EXPECT_EQ(batch.result.err, serial.result.err);
    EXPECT_TRUE(batch.result.out == serial.result.out) << "standard output differs";
    ASSERT_EQ(batch.left.size(), serial.left.size());
    for (const auto& [name, content] : serial.left) {
        const auto found = batch.left.find(name);
        ASSERT_NE(found, batch.left.end()) << name;
        EXPECT_TRUE(found->second == content) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Batch,
                         ::testing::Values(std::vector<std::string>{"-2"}, std::vector<std::string>{"-4", "-s", "-1"},
                                           std::vector<std::string>{"-c", "-3"}, std::vector<std::string>{"-c"},
                                           std::vector<std::string>{"-c", "-4", "-b", "2"}));

// With -c a batch holds each picture in memory and sends it in its file's
// turn. Where standard output refuses it, at once or once it has filled up,
// the same bytes must have gone out, with the same messages and status.
TEST(BatchStandardOutput, RefusedWritesComeToWhatOneFileAfterAnotherComesTo) {
    struct refusing_output {
        const char* name;
        bool full_device;
        long size_limit;  // where standard output is a file
    };
    // The first picture (the PowerShot 600's) takes 1.5 MB.
    for (const refusing_output& refusing : {refusing_output{"a full device", true, -1},
                                            refusing_output{"a file full in the first picture", false, 600000},
                                            refusing_output{"a file full in the second picture", false, 2000000}}) {
        const auto run = [&](const std::string& threads) {
            temp_dir out_dir;
            cli_launch launch;
            launch.stdout_path = refusing.full_device ? "/dev/full" : (out_dir.path() / "out").string();
            launch.file_size_limit = refusing.size_limit;
            const run_in_folder ran = run_with_threads({"-c"}, threads, launch);
            return std::pair{ran.result, refusing.full_device ? std::string() : testing::read_file(launch.stdout_path)};
        };
        const auto [serial, serial_out] = run("1");
        const auto [batch, batch_out] = run("6");
        EXPECT_EQ(serial.status, 2) << refusing.name;
        EXPECT_EQ(batch.status, serial.status) << refusing.name;
        EXPECT_EQ(batch.err, serial.err) << refusing.name;
        EXPECT_NE(serial.err.find("standard output: "), std::string::npos) << refusing.name;
        EXPECT_EQ(batch_out.size(), serial_out.size()) << refusing.name;
        EXPECT_TRUE(batch_out == serial_out) << refusing.name << ": standard output differs";
    }
}

// A failed allocation ends a batch where it ends the plain run: the files
// before it converted, none after it written, renamed or reported.
TEST(BatchEnd, FailedAllocationEndsTheBatchWhereTheOneByOneRunEnds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reports exhaustion and aborts";
#endif
    const auto run = [](const std::string& threads) {
        temp_dir dir;
        put(dir / "a.crw", testing::generated_camera_file("PowerShot600").bytes);
        put(dir / "large.crw", testing::generated_camera_file("EOSD60").bytes);
        put(dir / "b.crw", testing::generated_camera_file("PowerShot600").bytes);
        put(dir / "c.nef", testing::generated_camera_file("NikonD1").bytes);
        cli_launch launch;
        launch.cwd = dir.path();
        // Room for the program, its threads' stacks and a small picture, not
        // for the large one's pixels (50 MB). A file that runs short in the
        // company of others is tried again alone.
        launch.address_space_limit = 56L << 20;
        // A thread's own allocation arena reserves address space that the limit
        // counts, though it uses no memory: one arena for all, as with one thread.
        launch.environment = {{"RAWVANE_THREADS", threads}, {"MALLOC_ARENA_MAX", "1"}};
        run_in_folder ran{testing::run_rawvane({"a.crw", "large.crw", "b.crw", "c.nef"}, launch), {}};
        ran.left = contents_of(dir.path());
        return ran;
    };
    // Three files in flight; more threads would hold more of the limited
    // address space in their stacks, which the system keeps for reuse.
    const run_in_folder serial = run("1");
    const run_in_folder batch = run("3");
    EXPECT_EQ(serial.result.status, 1);
    EXPECT_EQ(batch.result.status, 1);
    EXPECT_EQ(batch.result.err, serial.result.err);
    std::vector<std::string> names;
    for (const auto& [name, content] : batch.left) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.crw", "a.ppm", "b.crw", "c.nef", "large.crw"}));
    EXPECT_TRUE(batch.left.at("a.ppm") == serial.left.at("a.ppm"));
}

// Outputs are renamed into place in argument order, so an interrupted batch
// leaves, as a plain run does, complete outputs of a first part of its files
// and no temporary file.
TEST(BatchEnd, InterruptedBatchLeavesTheOutputsOfAFirstPartOfItsFiles) {
    temp_dir dir;
    std::vector<std::string> args;
    // Files large enough that the batch is still running when the signal comes.
    constexpr int files = 24;
    for (int i = 0; i < files; ++i) {
        args.push_back(numbered(i, ".crw"));
        put(dir / args.back(), testing::generated_camera_file(i % 2 ? "EOSD60" : "NikonD1X").bytes);
    }
    const int pid = testing::start_rawvane(args, dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(testing::wait_rawvane(pid), 128 + SIGTERM);
    bool earlier_written = true;
    for (int i = 0; i < files; ++i) {
        const bool written = fs::exists(dir / numbered(i, ".ppm"));
        EXPECT_TRUE(earlier_written || !written) << numbered(i, ".ppm") << " written after a file before it was not";
        earlier_written = written;
    }
    for (const auto& [name, content] : contents_of(dir.path())) EXPECT_NE(name.rfind(".rawvane-", 0), 0U) << name;
}

struct shape_case {
    const char* name;
    int threads;
    int files;
    std::int64_t spare_files;  // memory for this many of the largest pictures in flight
    int files_in_flight;
    int files_held;            // identified and not yet reported, when a waiting file holds no picture
    int first_file_threads;    // for the first file, with every file still to start
    int last_file_threads;
};

// Files in flight are bounded by the threads, the files, the memory and the
// temporary files that may be pending at once; each file gets a share of the
// threads, two at least, and the last ones, with fewer beside them, a larger
// one. Files that wait for their turn without their picture are held beyond
// those in flight, except where memory bounds them, and never more than the
// pending temporary files allow.
TEST(BatchShape, FilesInFlightFitThreadsFilesAndMemory) {
    const shape_case cases[] = {
        {"a file per thread, each cut for two", 15, 30, 100, 15, 30, 2, 15},
        {"more files than may be held", 15, 60, 100, 15, 32, 2, 15},
        {"two threads", 2, 30, 100, 2, 30, 2, 2},
        {"fewer files than threads", 15, 4, 100, 4, 4, 3, 15},
        {"memory for three", 15, 30, 3, 3, 3, 5, 15},
        {"memory for none still converts one", 15, 30, 0, 1, 1, 15, 15},
        {"bounded by the pending temporary files", 256, 500, 1000, 32, 32, 8, 256},
    };
    const std::int64_t largest = most_camera_pixels() * 16;
    for (const shape_case& c : cases) {
        const batch_shape shape = shape_batch(c.threads, c.files, c.spare_files * largest, false);
        EXPECT_EQ(shape.files_in_flight, c.files_in_flight) << c.name;
        EXPECT_EQ(shape.files_held(false), c.files_held) << c.name;
        EXPECT_EQ(shape.files_held(true), c.files_in_flight) << c.name << ": pictures that wait";
        EXPECT_EQ(shape.threads_per_file(c.files), c.first_file_threads) << c.name;
        EXPECT_EQ(shape.threads_per_file(1), c.last_file_threads) << c.name;
    }
}

// With -c each file also holds its picture until its turn, and the memory
// counts it: what holds three files' pixels holds two files' pixels and pictures.
TEST(BatchShape, PicturesHeldForStandardOutputCountInTheMemory) {
    const std::int64_t spare = 3 * most_camera_pixels() * 16;
    EXPECT_EQ(shape_batch(15, 30, spare, false).files_in_flight, 3);
    EXPECT_EQ(shape_batch(15, 30, spare, true).files_in_flight, 2);
}

}  // namespace
}  // namespace rawvane
