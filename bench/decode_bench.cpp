// Raw decoding: the bit reader, the Canon block decoder and every loader
// (the uncompressed unpackers, the Canon compressed loaders, the Nikon decoder).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_input.h"
#include "support/conversion_under_test.h"
#include "common/input_file.h"
#include "decode/bit_reader.h"
#include "decode/block_decoder.h"
#include "decode/compressed_sensor.h"
#include "support/camera_files.h"
#include "support/memory_input.h"

namespace rawvane::bench {

namespace {

constexpr std::size_t bit_stream_bytes = 8 << 20;

void bit_reader(benchmark::State& state) {
    const bool stuffing = state.range(0) != 0;
    std::vector<std::uint8_t> bytes(bit_stream_bytes);
    // The fixed seed gives every run the same bytes, so that timings can be compared.
    std::mt19937 random(1);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    testing::conversion_under_test record;
    conversion& job = record.job;
    testing::memory_input input(job, bytes, stuffing);
    // Code and difference lengths in the mix the decoders ask for.
    constexpr int widths[] = {2, 5, 1, 9, 3, 12, 4, 7};
    // 43 bits for eight reads. The stream's 67,108,864 bits hold 1,560,671 such rounds; with a
    // tenth held back that makes 11,236,831 reads, or about 60.4 million bits.
    constexpr std::size_t bits_per_round = 2 + 5 + 1 + 9 + 3 + 12 + 4 + 7;
    // Stops short of the end, so that every bit read comes from the stream.
    const std::size_t reads = bit_stream_bytes * 8 / bits_per_round * 8 * 9 / 10;
    // Qualified, because the plain name means the benchmark function here.
    rawvane::bit_reader bits(job.input, job.camera.ff_stuffing != 0);
    for (auto _ : state) {
        // Each pass rewinds the input and then restarts the reader, so that it reads the same bits
        // as the pass before.
        job.input.seek(0);
        bits.start();
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < reads; ++i) sum += bits.get_bits(widths[i & 7]);
        benchmark::DoNotOptimize(sum);
    }
    // The first division by 8 turns reads into rounds of eight, the second turns bits into bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reads / 8 * bits_per_round / 8));
}
BENCHMARK(bit_reader)->ArgName("stuffing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole stream of a PowerShot G2 sensor, in the calls its loader makes.
void canon_blocks(benchmark::State& state) {
    testing::conversion_under_test record;
    conversion& job = record.job;
    identify_generated(job, "PowerShotG2");
    constexpr int row_length = 2376;
    constexpr int rows_per_call = 8;
    constexpr int sensor_rows = 1728;
    // 2376 * 8 / 64 = 297 blocks with no remainder, so a call fills whole rows, and 1728 / 8 = 216
    // calls cover the sensor.
    constexpr int blocks_per_call = row_length * rows_per_call / 64;
    std::vector<std::uint16_t> rows(static_cast<std::size_t>(row_length) * rows_per_call);
    rawvane::bit_reader bits(job.input, job.camera.ff_stuffing != 0);
    // Built once, outside the loop, so the time leaves out the building of the trees.
    const decoder_trees trees(job.camera.trees);
    for (auto _ : state) {
        // A new decoder for each pass takes no state from the last one; its construction is part
        // of the time.
        block_decoder decoder(bits, trees, job.camera.sensor_width, job.speed.huffman_tables);
        decoder.start(canon_stream_offset);
        for (int call = 0; call < sensor_rows / rows_per_call; ++call) decoder.decode(rows.data(), blocks_per_call);
        benchmark::DoNotOptimize(rows.data());
    }
    job.input.close();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * row_length * sensor_rows);
}
BENCHMARK(canon_blocks)->Unit(benchmark::kMillisecond);

void loader(benchmark::State& state, const std::string& name) {
    testing::conversion_under_test record;
    conversion& job = record.job;
    // Needed before the loop because the buffer is sized from the identified camera.
    identify_generated(job, name);
    image_buffer buffer(job);
    for (auto _ : state) {
        state.PauseTiming();
        // The loader starts where identification leaves the input, so each pass identifies again,
        // with the clock stopped.
        identify_generated(job, name);
        job.camera.black = 0;
        state.ResumeTiming();
        if (!job.camera.loader(job).is_ok()) state.SkipWithError("the loader failed");
    }
    job.input.close();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * job.camera.height * job.camera.width);
}

// Initialising this constant registers the loaders before main runs, one benchmark for each name
// in the list.
[[maybe_unused]] const bool registered = [] {
    register_per_file("loader", testing::camera_file_names(), loader);
    return true;
}();

}  // namespace

}  // namespace rawvane::bench
