// Identification of containers built to make the walk as costly as their
// structure can, each at the size that costs the most (16 MB at the largest),
// beside generated camera files for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "identify/identify.h"
#include "support/camera_files.h"
#include "support/conversion_under_test.h"
#include "support/costly_containers.h"

namespace rawvane::bench {

namespace {

// Times identification alone: the container is already built and opened when the loop starts. The
// counters are filled in after it, from the walk report that every pass was given.
void identify(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    testing::conversion_under_test record;
    conversion& job = record.job;
    job.input.open_memory(bytes);
    walk_report walk;
    for (auto _ : state) {
        // Identification moves the reading position, so each pass has to go back to the start of
        // the file.
        job.input.seek(0);
        benchmark::DoNotOptimize(identify_input(job, {}, &walk).code());
    }
    job.input.close();
    // Thousands of bytes, not KiB: a file of 16 << 20 bytes shows as about 16,777.
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1000;
    state.counters["directories"] = static_cast<double>(walk.directories);
    state.counters["entries"] = static_cast<double>(walk.entries);
    state.counters["scanned"] = static_cast<double>(walk.scanned_bytes);
    state.counters["cut_short"] = walk.cut_short;
}

// 16,777,216 bytes. Divided by the entry sizes below, this gives 1,677,721 CIFF entries or
// 1,398,101 IFD entries.
constexpr int megabytes_16 = 16 << 20;
constexpr int ciff_entry = 10;
constexpr int ifd_entry = 12;

// Holds a function instead of the bytes, so that a container takes up memory only while its own
// benchmark runs.
struct costly_file {
    const char* name;
    std::function<std::vector<std::uint8_t>()> build;
};

// Gives a list of depth - 1 fan-outs, all 1 but the last. A depth of 255 gives 253 ones and then
// the fan-out. The depth must be at least 2, since a negative count would turn into a huge size.
std::vector<int> chain_then_fan_out(int depth, int fan_out) {
    std::vector<int> fan_outs(static_cast<std::size_t>(depth - 2), 1);
    fan_outs.push_back(fan_out);
    return fan_outs;
}

// The registered benchmarks keep references to these elements, so the array must have static
// lifetime and stand above the registration that walks it.
const costly_file costly_files[] = {
    {"ciff_fan_out_to_shared_blocks", [] { return testing::ciff_fan_out({256, 256}, 256); }},
    {"ciff_chain_255_deep_then_fan_out", [] { return testing::ciff_fan_out(chain_then_fan_out(255, 65535), 1); }},
    {"ciff_chain_511_deep_then_fan_out", [] { return testing::ciff_fan_out(chain_then_fan_out(511, 65535), 1); }},
    {"ciff_nested_3000_deep", [] { return testing::ciff_nested(3000); }},
    {"ciff_16MB_of_entries", [] { return testing::ciff_entries_before_model(megabytes_16 / ciff_entry); }},
    {"ciff_makers_into_a_16kB_run", [] { return testing::ciff_maker_run(16384, 16384); }},
    {"ciff_makers_into_a_16MB_run", [] { return testing::ciff_maker_run(16, megabytes_16 - 1024); }},
    {"ciff_empty_makers", [] { return testing::ciff_empty_makers(65534); }},
    {"ciff_every_cap_at_once", [] { return testing::ciff_every_cap_at_once(); }},
    {"tiff_overlapping_chain", [] { return testing::tiff_overlapping_chain(4096, 4096); }},
    {"tiff_16MB_chain", [] { return testing::tiff_chain(megabytes_16 / 6, false); }},
    {"tiff_loop", [] { return testing::tiff_chain(60000, true); }},
    {"tiff_16MB_of_entries", [] { return testing::tiff_entries_before_model(megabytes_16 / ifd_entry, false); }},
    {"tiff_16MB_of_model_entries", [] { return testing::tiff_entries_before_model(megabytes_16 / ifd_entry, true); }},
};

[[maybe_unused]] const bool registered = [] {
    for (const costly_file& file : costly_files) {
        // The container is built inside the benchmark function but before its timing loop, so
        // building costs no measured time. It is built again whenever the library calls the
        // function anew, as it does while settling on an iteration count.
        benchmark::RegisterBenchmark((std::string("identify/") + file.name).c_str(),
                                     [&file](benchmark::State& state) { identify(state, file.build()); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* name : {"PowerShotG2", "NikonD1X"}) {
        // The captured name is a pointer to a string literal, which stays valid until the
        // benchmark runs.
        benchmark::RegisterBenchmark((std::string("identify/camera_file/") + name).c_str(),
                                     [name](benchmark::State& state) {
                                         identify(state, testing::generated_camera_file(name).bytes);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

}  // namespace rawvane::bench
