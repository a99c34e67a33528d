// Fuzz target: a Canon compressed stream decoded in segments at once against
// one decoder that reads it from its start through the shared bit reader. The
// first bytes choose the number of segments, the code tables, the size of a
// group, the row length and the number of groups; the stream is the rest of the
// input from offset 540, where the cameras put it (from byte 8 in a short input),
// as far as its first 8 KiB reach.
// Any difference in a sample, in what the stores returned or in where the
// reader is left stops the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/conversion.h"
#include "common/state.h"
#include "decode/bit_reader.h"
#include "decode/block_groups.h"
#include "decode/huffman_tree.h"
#include "decode/nikon_code_table.h"

namespace {

using namespace rawvane;

constexpr std::size_t parameter_bytes = 8;
constexpr std::int32_t camera_stream_offset = 540;
// The groups decode a few thousand blocks at most; the bytes past what they can
// use only make the segments decode them for nothing.
constexpr std::size_t most_bytes = std::size_t{1} << 13;

struct outcome {
    std::vector<std::uint16_t> samples;
    std::int64_t sum = 0;
    bool decoded = false;
    std::int64_t position = 0;
    std::uint32_t buffer = 0;
    int count = 0;
    std::int64_t made_up = 0;  // data bytes made up past the end of the file
    bool operator==(const outcome&) const = default;
};

// The trees the stream is read with: one of the three table sets, the Nikon tree
// in the first pool as a Nikon file leaves it, or pools never built.
decoder_tables trees_of(int choice) {
    if (choice < 3) return canon_tables(static_cast<std::uint32_t>(choice));
    if (choice == 3) return {tree_table::nikon, tree_table::canon_set_0};
    return {};
}

outcome decode(conversion& job, const block_groups& groups, int segments) {
    bit_reader bits(job.input, job.camera.ff_stuffing != 0);
    const decoder_trees trees(job.camera.trees);
    const block_source source{job, bits, trees};
    outcome out;
    const std::size_t group_samples = static_cast<std::size_t>(groups.blocks) * 64;
    out.samples.resize(group_samples * static_cast<std::size_t>(groups.count));
    const group_store store = [&](int group, std::uint16_t* samples) {
        std::copy(samples, samples + group_samples,
                  out.samples.begin() + static_cast<std::ptrdiff_t>(group_samples * static_cast<std::size_t>(group)));
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < group_samples; ++i) sum += samples[i];
        return sum;
    };
    out.decoded = segments == 1 ? decode_block_groups_serially(source, groups, store, out.sum).is_ok()
                                : decode_block_groups_in_segments(source, groups, segments, store, out.sum).is_ok();
    out.position = job.input.tell();
    out.buffer = bits.held_bits();
    out.count = bits.held_count();
    out.made_up = bits.bytes_past_end();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A few threads share the segments as well as many, and start far sooner.
    static const bool threads_chosen = setenv("RAWVANE_THREADS", "3", 0) == 0;
    (void)threads_chosen;
    if (size < parameter_bytes) return 0;
    size = std::min(size, most_bytes);
    static const conversion_options options;
    static const speed_settings speed = speed_settings::from_environment();
    conversion job(options, speed);
    camera_info& camera = job.camera;
    const int segments = 2 + data[0] % 31;
    camera.trees = trees_of(data[1] % 5);
    const int blocks = 1 + data[2] % 24;
    const int rows = 1 + data[3] % 8;
    const int group_samples = 64 * blocks;
    // Mostly groups of whole rows, as the cameras decode them; now and then not.
    camera.sensor_width = group_samples % rows == 0 && data[5] % 8 != 0 ? group_samples / rows : group_samples + data[3];
    const int groups = data[4] % 24;
    const std::size_t scratch = static_cast<std::size_t>(group_samples) + (data[5] % 16 == 1 ? 40 : 0);
    camera.ff_stuffing = 1;
    const std::int32_t offset = size > 2 * camera_stream_offset ? camera_stream_offset : parameter_bytes;
    const block_groups stream{offset, groups, blocks, scratch};

    job.input.open_memory(std::span(data, size));
    const outcome expected = decode(job, stream, 1);
    const outcome got = decode(job, stream, segments);
    if (!(got == expected)) std::abort();
    return 0;
}
