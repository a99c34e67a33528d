// The three writers, each writing the largest picture into memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench_input.h"
#include "output/writers.h"

namespace rawvane::bench {

namespace {

// Pairs a writer with the name its benchmarks are registered under.
struct writer_case {
    const char* name;
    output_writer writer;
};

const writer_case writers[] = {{"ppm", write_ppm}, {"psd", write_psd}, {"png", write_png}};

void writer(benchmark::State& state, const writer_case& format, const std::string& name) {
    loaded_image loaded(name, true);
    // Set after the image is loaded, so the thread count under test applies to the writer alone.
    loaded.record.speed.threads = static_cast<int>(state.range(0));
    // The buffer below has 8 bytes per pixel, from four 16-bit values, plus 1 MiB.
    const conversion& job = loaded.record.job;
    // Room for the largest output: 6 bytes per pixel and the format's overhead.
    std::vector<char> memory(loaded.buffer->values().size() * 2 + (1 << 20));
    for (auto _ : state) {
        // A new stream for each pass starts again at the beginning of the same memory.
        std::FILE* out = fmemopen(memory.data(), memory.size(), "wb");
        if (!format.writer(job, out).is_ok()) state.SkipWithError("the writer failed");
        // Closing flushes what the stream still buffers, so it belongs to the measured time.
        std::fclose(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * job.camera.height * job.camera.width);
}

[[maybe_unused]] const bool registered = [] {
    for (const auto& format : writers) {
        for (const char* name : {"NikonD1X", "PowerShotG1"}) {
            // Real time is reported because CPU time would by default count the main thread only
            // and miss the work of the others.
            benchmark::RegisterBenchmark((std::string("writer/") + format.name + "/" + name).c_str(),
                                         [&format, name = std::string(name)](benchmark::State& state) {
                                             writer(state, format, name);
                                         })
                ->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
    return true;
}();

}  // namespace

}  // namespace rawvane::bench
