// Inputs for the stage benchmarks: generated camera files, identified and
// decoded in memory the way a conversion would.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/conversion.h"
#include "support/conversion_under_test.h"

namespace rawvane::bench {

// Opens the generated file `name` as the conversion's input and identifies it,
// leaving the input where the camera's loader starts. Ends the program if it fails.
void identify_generated(conversion& job, const std::string& name);

// The pixel buffer of the identified camera, installed as the conversion's
// `image` while it lives.
class image_buffer {
public:
    explicit image_buffer(conversion& job);
    ~image_buffer();
    image_buffer(const image_buffer&) = delete;
    image_buffer& operator=(const image_buffer&) = delete;

    std::span<std::uint16_t> values() { return values_; }

private:
    conversion& job_;
    std::vector<std::uint16_t> values_;
};

// Identifies and loads `name` into a new buffer of a conversion of its own,
// subtracts black and, when asked, interpolates: the image a writer would see.
struct loaded_image {
    loaded_image(const std::string& name, bool interpolated);
    testing::conversion_under_test record;
    std::unique_ptr<image_buffer> buffer;
};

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
