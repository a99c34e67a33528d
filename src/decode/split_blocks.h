// Decoding the Canon compressed stream in segments on several threads.
//
// What a decoder is at a code boundary: the bit where the next code starts and
// the position in the 64-sample block that it stands at, which also says which
// table reads the code (the first for position 0, the second for the others).
// From the same bit and position two decoders read the same codes for ever
// after; the running sums (the carried first difference, the parity chains)
// play no part in where the codes lie, and are worked out afterwards.
//
// So the stream is cut into segments at byte boundaries, and each is decoded on
// its own thread as if a block started there. Whether a byte of the stream is
// data or the byte dropped after a data byte 0xFF depends on the bytes before
// it, but a byte after one that is not 0xFF is always data: segments begin at
// such bytes, and each reads the stream from there just as the bit reader would
// (stuffed_bits), the positions of its bits counted in the file. A decoder started at a wrong bit
// soon lands on a bit where a code of the true decoding starts (prefix codes
// find their own way), and from there on reads the same codes; an end of block,
// which both then read where it is, or a block end that both reach together,
// brings it to the true block position too. Meetings are looked for at block
// starts only: every meeting within a block leads to one at the next block
// start. Each segment notes where its first blocks start, and its decoding is
// carried on past its end, still on its own thread, until it starts a block at
// one of the bits where the next segment's first blocks start: from that block
// on the two are the same decoding. A meeting is recognised for certain, by
// equal bits at a block start, never guessed.
//
// Then the join, in order: the first segment's decoding is the true one; where
// a true decoding met the next segment, that segment's is the true one from the
// meeting on, and so on. Where no meeting came within the next segment's first
// blocks, the true decoding goes on by itself through that segment and tries
// the one after, so that the result is always that of one decoder reading the
// whole stream from its start.
//
// Every code moves its decoder on by at least one bit (neither tree may be a
// single leaf), so the block starts of one decoding lie at increasing bits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/decoding_counts.h"
#include "common/huge_page_allocator.h"
#include "decode/huffman_lookup.h"
#include "decode/segment_join.h"

namespace rawvane {

class split_blocks {
public:
    // Decodes `count` blocks of the stuffed stream that starts at byte `start` of
    // `file` (one bits past its end) with the `first` and `second` lookups, in up
    // to `segments` segments cut from file[start, end), each on one of up to
    // `threads` threads as one comes free. The blocks must not reach past `end` but where the file ends.
    split_blocks(const huff_lookup& first, const huff_lookup& second, std::span<const std::uint8_t> file,
                 std::uint64_t start, std::uint64_t end, std::int64_t count, int segments, int threads);

    // The 64 differences of block `index` as coded, the first not yet carried.
    void block(std::int64_t index, std::int16_t (&difference)[64]) const;

    // The carried first difference as it stands before blocks 0, `spacing`,
    // 2 x `spacing` and so on below the `count` blocks: the running sum, from the
    // start, of the blocks' first differences.
    std::vector<std::int32_t> carries(std::int64_t spacing) const;

    // Where the bit after the `count` blocks lies, as `stuffed_bits` counts positions.
    std::uint64_t end_position() const { return end_; }

    // How the blocks were put together: the pieces taken from segments, how many
    // segments the true decoding met (one less than the pieces, unless a segment
    // had to be decoded through), and the segments' refills taken byte by byte.
    decoding_counts counts() const;

    // One segment's decoding.
    struct segment {
        std::uint64_t end = 0;   // where its next block starts
        std::uint64_t stop = 0;  // where the next segment begins: its blocks start before it
        std::vector<std::int16_t, huge_page_allocator<std::int16_t>> differences;  // 64 per block
        std::vector<std::int32_t> carried;        // the sum of the first differences of blocks 0 to i
        std::vector<std::uint64_t> first_starts;  // where its first blocks start
        std::vector<std::uint64_t> checkpoints;   // where block i x checkpoint_spacing starts
        std::int64_t bytewise_refills = 0;        // of its readers
    };

private:
    using piece = segment_piece<segment>;

    // The segments that begin at file bytes `starts`, the last one ending at bit `end`.
    split_blocks(const huff_lookup& first, const huff_lookup& second, std::span<const std::uint8_t> file,
                 const std::vector<std::uint64_t>& starts, std::uint64_t end, std::int64_t count, int threads);
    // The blocks each segment is given room for in the arena, of `count` in all.
    static std::vector<std::size_t> reserved_blocks(std::int64_t count, const std::vector<std::uint64_t>& starts,
                                                    std::uint64_t end);

    void join(std::int64_t count);
    std::uint64_t end_of(const segment& source, std::int64_t block) const;

    const huff_lookup& first_;
    const huff_lookup& second_;
    std::span<const std::uint8_t> file_;
    std::vector<std::size_t> reserved_;  // before the arena, which holds them
    huge_page_arena arena_;  // before the segments, whose differences it holds
    std::vector<segment> segments_;
    std::vector<piece> pieces_;
    // Where each segment's decoding, carried on past its end, met the next segment's.
    std::vector<std::optional<std::int64_t>> met_;
    std::uint64_t end_ = 0;
    int meetings_ = 0;
};

}  // namespace rawvane
