// Decoding one long unstuffed stream of coded differences on several threads.
//
// The stream has no restart points, but the codes find their own way: a decoder
// started at an arbitrary bit soon lands on a bit where a code of the true
// decoding starts, and from there on it decodes exactly the same codes, since
// what a code decodes to depends only on where it starts. So the stream is cut
// into segments, each decoded from its first bit on its own thread; then each
// segment's decoding is carried on past its end until it reaches the start of
// one of the next segment's first codes, and the next segment's codes count
// from that one on. Where no such meeting comes within the next segment's first
// codes, the segment is decoded on by itself, so that the result is always that
// of one decoder reading the whole stream from its start.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/decoding_counts.h"
#include "common/huge_page_allocator.h"
#include "decode/huffman_lookup.h"
#include "decode/segment_join.h"

namespace rawvane {

class split_differences {
public:
    // Decodes `count` codes from the start of `stream` (one bits past its end)
    // with `table`, in `pairs` pairs of segments, each pair on one of up to
    // `threads` threads. The table's differences must fit 16 bits.
    split_differences(const huff_lookup& table, std::span<const std::uint8_t> stream, std::int64_t count,
                      int pairs, int threads);

    // Where each segment of `pairs` pairs (one at least) in a stream of `bytes`
    // bytes begins, and then where the stream ends, in bits: each pair is a
    // piece as `piece_start` cuts them, and its two segments halve it.
    static std::vector<std::uint64_t> segment_bounds(std::uint64_t bytes, int pairs);

    // Differences [first, first + n) of the decoded codes, into `out`.
    void copy(std::int64_t first, int n, std::int16_t* out) const;

    // How many bits the `count` codes take.
    std::uint64_t bits_used() const { return bits_used_; }

    // How the codes were put together: from the segments, a piece of each that
    // the true decoding met, and one of the first.
    decoding_counts counts() const {
        const auto pieces = static_cast<int>(pieces_.size());
        return {static_cast<int>(segments_.size()), pieces, pieces - 1};
    }

    // One segment's decoding.
    struct segment {
        std::uint64_t end = 0;  // where the next code starts
        std::vector<std::int16_t, huge_page_allocator<std::int16_t>> differences;
        std::vector<std::uint64_t> first_starts;  // where its first codes start
        std::vector<std::uint64_t> checkpoints;   // where code i x checkpoint_spacing starts
    };

private:
    using piece = segment_piece<segment>;

    void join(std::int64_t count);
    std::uint64_t end_of(const segment& source, std::int64_t code) const;

    const huff_lookup& table_;
    std::span<const std::uint8_t> stream_;
    std::vector<std::uint64_t> bounds_;  // where each segment begins, then where the stream ends, in bits
    std::vector<std::size_t> reserved_;  // the codes each segment has room for in the arena
    // The segments' codes, in one mapping of huge pages; it outlives the segments.
    huge_page_arena arena_;
    std::vector<segment> segments_;
    std::vector<piece> pieces_;
    std::uint64_t bits_used_ = 0;
};

}  // namespace rawvane
