// Image processing: first interpolation over bands of threads, and the
// conversion of pixels to RGB.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_input.h"
#include "process/color.h"
#include "process/interpolate.h"

namespace rawvane::bench {

namespace {

// The widest sensor (Nikon D1X) and the one with the most pixels (EOS D60).
const std::vector<std::string> largest_files = {"NikonD1X", "EOSD60"};

void interpolation(benchmark::State& state, const std::string& name) {
    loaded_image loaded(name, false);
    conversion& job = loaded.record.job;
    const auto values = loaded.buffer->values();
    const std::vector<std::uint16_t> mosaic(values.begin(), values.end());
    loaded.record.speed.threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(values.data(), mosaic.data(), mosaic.size() * sizeof mosaic[0]);
        state.ResumeTiming();
        if (!interpolate_in_place(job, 0).is_ok()) state.SkipWithError("interpolation failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * job.camera.height * job.camera.width);
}

// Spans of pixels, as the writers convert them.
void pixel_conversion(benchmark::State& state, const std::string& name) {
    loaded_image loaded(name, true);
    const std::size_t pixels = loaded.buffer->values().size() / 4;
    const conversion& job = loaded.record.job;
    const rgb_converter to_rgb(job.camera, job.speed.wide_vectors);
    rgb_span span;
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i + rgb_span_size <= pixels; i += rgb_span_size) {
            to_rgb.convert(job.image + i, rgb_span_size, span);
            sum += span.magnitude_sq[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}

[[maybe_unused]] const bool registered = [] {
    for (const auto& name : largest_files) {
        benchmark::RegisterBenchmark(("interpolation/" + name).c_str(),
                                     [name](benchmark::State& state) { interpolation(state, name); })
            ->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    // A three-colour and a four-colour camera.
    register_per_file("pixel_to_rgb", {"PowerShotG2", "PowerShotG1"}, pixel_conversion);
    return true;
}();

}  // namespace

}  // namespace rawvane::bench
