// Inputs for the stage benchmarks: generated camera files, identified and
// decoded in memory the way a conversion would.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/state.h"

namespace rawvane::bench {

// Opens the generated file `name` in `input_file` and identifies it, leaving
// `input_file` where the camera's loader starts. Ends the program if it fails.
void identify_generated(const std::string& name);

// The pixel buffer of the identified camera, installed as `image` while it lives.
class image_buffer {
public:
    image_buffer();
    ~image_buffer();
    image_buffer(const image_buffer&) = delete;
    image_buffer& operator=(const image_buffer&) = delete;

    std::span<std::uint16_t> values() { return values_; }

private:
    std::vector<std::uint16_t> values_;
};

// Identifies and loads `name` into a new buffer, subtracts black and, when
// asked, interpolates: the image a writer would see.
struct loaded_image {
    loaded_image(const std::string& name, bool interpolated);
    std::unique_ptr<image_buffer> buffer;
};

// Sets RAWVANE_THREADS for the stages that run over bands.
void use_threads(int threads);

// Registers `function(state, name)` once per name as "<prefix>/<name>".
template <typename Function>
void register_per_file(const std::string& prefix, const std::vector<std::string>& names, Function function);

}  // namespace rawvane::bench

#include <benchmark/benchmark.h>

namespace rawvane::bench {

template <typename Function>
void register_per_file(const std::string& prefix, const std::vector<std::string>& names, Function function) {
    for (const auto& name : names) {
        benchmark::RegisterBenchmark((prefix + "/" + name).c_str(),
                                     [function, name](benchmark::State& state) { function(state, name); })
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace rawvane::bench
