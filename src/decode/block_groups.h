// The Canon loaders' way through the compressed stream: a reset at a file
// offset, then groups of a fixed number of blocks (a few sensor rows each),
// each handed to the loader, which stores its rows and adds up its masked
// samples. With several threads the stream is unstuffed, decoded in segments
// (split_blocks) and the groups are rebuilt and stored in bands; with one, or
// where the stream does not allow it, one decoder reads it from its start.
// Either way the samples and the bit reader's end state are the same.
#pragma once

#include <cstdint>
#include <functional>

#include "common/conversion.h"
#include "common/decoding_counts.h"
#include "common/status.h"
#include "decode/bit_reader.h"
#include "decode/huffman_tree.h"

namespace rawvane {

struct block_groups {
    std::int32_t offset;  // file offset of the stream, as `block_decoder::start` takes it
    int count;            // groups
    int blocks;           // blocks per group
    // Samples of a group's scratch, at least 64 per block; those past the
    // decoded blocks keep what the store of the group before left in them.
    std::size_t samples;
    // What a failed allocation of a group's scratch is reported as; none: the
    // failure is thrown as std::bad_alloc.
    const char* scratch_name = nullptr;
};

// Stores group `group`'s samples (64 per block; the store may change them) and
// returns the sum of its masked samples. With several threads it is called for
// different groups at once, in no fixed order, so it must write nothing shared
// but the group's own rows.
using group_store = std::function<std::int64_t(int group, std::uint16_t* samples)>;

// What the groups are decoded from: the conversion's input, read through `bits`,
// with `trees` and the camera's sensor width.
struct block_source {
    const conversion& job;
    bit_reader& bits;
    const decoder_trees& trees;
};

// Decodes the groups and hands each to `store`; `masked` becomes the sum of
// what it returned. Leaves the bit reader and the file position as one
// `block_decoder` reading every group would. Fails only for want of room for a
// group's scratch.
status decode_block_groups(const block_source& source, const block_groups& groups, const group_store& store,
                           std::int64_t& masked, decoding_counts* report = nullptr);

// The same through one `block_decoder`, on the calling thread: the plain twin.
status decode_block_groups_serially(const block_source& source, const block_groups& groups, const group_store& store,
                                    std::int64_t& masked);

// The same in `segments` segments where the stream allows it, serially where it
// does not (one segment, the tables switched off, a tree that reads no bits,
// groups that do not start at sensor rows, or scratch that the blocks do not fill).
status decode_block_groups_in_segments(const block_source& source, const block_groups& groups, int segments,
                                       const group_store& store, std::int64_t& masked,
                                       decoding_counts* report = nullptr);

}  // namespace rawvane
