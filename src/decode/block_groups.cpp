#include "decode/block_groups.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <span>

#include "common/parallel.h"
#include "decode/bit_reader.h"
#include "decode/block_codes.h"
#include "decode/block_decoder.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"
#include "decode/split_blocks.h"
#include "decode/stuffed_bits.h"

namespace rawvane {

namespace {

// A segment of the stream smaller than this is decoded sooner than a thread starts.
constexpr std::int64_t least_segment_bytes = std::int64_t{64} << 10;

// The longest code with its difference: 16 bits of code, 15 of difference; a
// block has at most one code per position, since each moves at least one on.
constexpr std::int64_t longest_block_bits = block_size * (16 + 15);

struct free_deleter {
    void operator()(std::uint16_t* p) const { std::free(p); }
};
using group_scratch = std::unique_ptr<std::uint16_t, free_deleter>;

std::size_t decoded_samples(const block_groups& groups) {
    return static_cast<std::size_t>(std::max(groups.blocks, 0)) * block_size;
}

std::size_t scratch_samples(const block_groups& groups) {
    return std::max<std::size_t>(std::max(groups.samples, decoded_samples(groups)), 1);
}

// Room for `count` groups' samples, zeroed; a failure is reported under the scratch's name.
status allocate_groups(const block_groups& groups, std::size_t count, group_scratch& scratch) {
    scratch.reset(static_cast<std::uint16_t*>(std::calloc(count * scratch_samples(groups), sizeof(std::uint16_t))));
    if (scratch) return status::ok();
    if (!groups.scratch_name) throw std::bad_alloc();
    return status::allocation_failed(groups.scratch_name, errno);
}

std::int64_t total_blocks(const block_groups& groups) {
    return std::int64_t{std::max(groups.count, 0)} * std::max(groups.blocks, 0);
}

// Where the bytes the blocks can reach end: what a block decodes to depends on
// its own bits alone, so the bytes past them change nothing, and leaving them
// out keeps the segments from decoding the rest of a file of any size. With
// stuffing, data bytes are at most every other byte.
std::uint64_t reachable_end(const block_groups& groups, std::span<const std::uint8_t> file) {
    const auto data_bytes = static_cast<std::uint64_t>((total_blocks(groups) * longest_block_bits + 7) / 8 + 8);
    const auto start = static_cast<std::uint64_t>(std::max(groups.offset, 0));
    return std::max(start, std::min<std::uint64_t>(file.size(), start + 2 * data_bytes));
}

// Leaves `bits` as one decoder from the stream's start at file offset `start`
// leaves it with the next bit at `end` (a position as `stuffed_bits` counts
// them): the data bytes it has taken are those that hold 25 bits from there on.
// Positions past the end of the file count one for each byte made up there,
// from the end of the file (or from the start, where that lies beyond it).
void resume_at(bit_reader& bits, std::span<const std::uint8_t> file, std::int64_t start, std::uint64_t end) {
    const auto size = static_cast<std::uint64_t>(file.size());
    const std::uint64_t rest = std::max(static_cast<std::uint64_t>(std::max<std::int64_t>(start, 0)), size);
    const std::uint64_t first = end / 8;
    bits.resume_stream(
        end % 8,
        // The file position of the data byte `byte` places on from the one that holds the next bit.
        [&](std::uint64_t byte) {
            std::uint64_t at = first;
            for (std::uint64_t i = 0; i < byte && at < size; ++i) at = stuffed_bits::next_data_byte(file, at);
            return static_cast<std::int64_t>(at < size ? at : rest);
        },
        // Of `taken` bytes from that one on, those made up, and all those made up before it.
        [&](std::uint64_t taken) {
            std::uint64_t held = 0;
            for (std::uint64_t at = first; held < taken && at < size; at = stuffed_bits::next_data_byte(file, at)) ++held;
            return (first >= rest ? first - rest : 0) + (taken - held);
        });
}

bool reads_bits(const huff_node* root) { return root->branch[0] != nullptr; }

// Whether the segments can be joined into the one true decoding and the groups
// rebuilt each on its own: every code reads a bit, every group begins at a
// sensor row, where both chains start afresh, within the 32-bit sample indices,
// and the blocks fill a group's scratch, so that nothing carries over from the
// group before.
bool splittable(const block_source& source, const block_groups& groups, const huff_lookup& first,
                const huff_lookup& second) {
    const std::int64_t width = source.job.camera.sensor_width;
    const auto group_samples = static_cast<std::int64_t>(decoded_samples(groups));
    return groups.offset >= 0 && groups.samples == decoded_samples(groups) && first.uses_table() &&
           second.uses_table() && reads_bits(source.trees.first) && reads_bits(source.trees.second) && width > 0 &&
           group_samples > 0 && group_samples % width == 0 &&
           total_blocks(groups) * block_size <= std::numeric_limits<std::int32_t>::max();
}

// Rebuilds groups [first, end) from the joined blocks into `samples` and stores them.
std::int64_t store_groups(const block_groups& groups, std::int32_t sensor_width, const split_blocks& split,
                          const std::vector<std::int32_t>& carries, int first, int end, std::uint16_t* samples,
                          const group_store& store) {
    std::int64_t masked = 0;
    for (int group = first; group < end; ++group) {
        std::int32_t carry = carries[static_cast<std::size_t>(group)];
        // Each group begins at a row start, where the chains are set afresh.
        std::int32_t chains[2] = {row_start_value, row_start_value};
        const std::int64_t first_block = std::int64_t{group} * groups.blocks;
        for (int b = 0; b < groups.blocks; ++b) {
            std::int16_t coded[block_size];
            split.block(first_block + b, coded);
            std::int32_t difference[block_size];
            std::copy(coded, coded + block_size, difference);
            carry = wrapping_add(carry, difference[0]);
            difference[0] = carry;
            const auto index = static_cast<std::uint32_t>((first_block + b) * block_size);
            rebuild_block(difference, index, sensor_width, chains,
                          samples + std::size_t{block_size} * static_cast<std::size_t>(b));
        }
        masked += store(group, samples);
    }
    return masked;
}

struct lookups {
    huff_lookup first;
    huff_lookup second;
};

}  // namespace

status decode_block_groups_serially(const block_source& source, const block_groups& groups, const group_store& store,
                                    std::int64_t& masked) {
    group_scratch scratch;
    if (status room = allocate_groups(groups, 1, scratch); !room.is_ok()) return room;
    block_decoder decoder(source.bits, source.trees, source.job.camera.sensor_width, source.job.speed.huffman_tables);
    decoder.start(groups.offset);
    masked = 0;
    for (int group = 0; group < groups.count; ++group) {
        decoder.decode(scratch.get(), groups.blocks);
        masked += store(group, scratch.get());
    }
    return status::ok();
}

status decode_block_groups_in_segments(const block_source& source, const block_groups& groups, int segments,
                                       const group_store& store, std::int64_t& masked, decoding_counts* report) {
    if (report) *report = {};
    const int threads = source.job.speed.threads;
    const auto tables = std::make_unique<lookups>();
    tables->first.build(source.trees.first, block_difference_size, source.job.speed.huffman_tables);
    tables->second.build(source.trees.second, block_difference_size, source.job.speed.huffman_tables);
    if (segments <= 1 || !splittable(source, groups, tables->first, tables->second))
        return decode_block_groups_serially(source, groups, store, masked);
    // Each band of groups is rebuilt in scratch of its own.
    const int bands = piece_count(groups.count, threads);
    group_scratch scratch;
    if (status room = allocate_groups(groups, static_cast<std::size_t>(bands), scratch); !room.is_ok()) return room;
    const std::span<const std::uint8_t> file = source.job.input.bytes();
    std::unique_ptr<split_blocks> split;
    std::vector<std::int32_t> carries;
    try {
        split = std::make_unique<split_blocks>(tables->first, tables->second, file,
                                               static_cast<std::uint64_t>(groups.offset), reachable_end(groups, file),
                                               total_blocks(groups), segments, threads);
        carries = split->carries(groups.blocks);
    } catch (const std::bad_alloc&) {
        // Without the room to hold the segments, one decoder does it all.
        return decode_block_groups_serially(source, groups, store, masked);
    }
    if (report) *report = split->counts();
    resume_at(source.bits, file, groups.offset, split->end_position());
    std::atomic<std::int64_t> sum{0};
    const std::int32_t sensor_width = source.job.camera.sensor_width;
    run_pieces(bands, threads, [&](int index) {
        const row_band band = band_of(0, groups.count, bands, index);
        std::uint16_t* samples = scratch.get() + scratch_samples(groups) * static_cast<std::size_t>(index);
        sum += store_groups(groups, sensor_width, *split, carries, band.first, band.end, samples, store);
    });
    masked = sum;
    return status::ok();
}

status decode_block_groups(const block_source& source, const block_groups& groups, const group_store& store,
                           std::int64_t& masked, decoding_counts* report) {
    const auto stream_bytes = static_cast<std::int64_t>(reachable_end(groups, source.job.input.bytes()) -
                                                        static_cast<std::uint64_t>(std::max(groups.offset, 0)));
    return decode_block_groups_in_segments(
        source, groups, piece_count(stream_bytes, least_segment_bytes, source.job.speed.threads), store, masked,
        report);
}

}  // namespace rawvane
