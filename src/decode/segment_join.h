// What the decoders that split one stream into segments share when they join
// the segments' decodings: finding where a true decoding meets the next
// segment's, and the pieces of the joined decoding taken from each segment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rawvane {

// Carries a decoding on from where `bits` stands, a unit (a code, a block) at a
// time with `advance`, until a unit starts at one of `starts` (the bits where
// the next segment's first units start, in order), and returns the index of
// that start; none if `advance` says the decoding may go no further (false)
// before, or it passes all of them.
template <typename Bits, typename Advance>
std::optional<std::int64_t> first_meeting(std::span<const std::uint64_t> starts, const Bits& bits, Advance&& advance) {
    std::size_t candidate = 0;
    for (;;) {
        while (candidate < starts.size() && starts[candidate] < bits.position()) ++candidate;
        if (candidate == starts.size()) return std::nullopt;
        if (starts[candidate] == bits.position()) return static_cast<std::int64_t>(candidate);
        if (!advance()) return std::nullopt;
    }
}

// Units [first, first + count) of the joined decoding are units [from, from +
// count) of the segment `source`.
template <typename Segment>
struct segment_piece {
    std::int64_t first;
    const Segment* source;
    std::int64_t from;
    std::int64_t count;
};

// The piece that holds unit `index` of the joined decoding; the pieces follow
// one another from unit 0 on.
template <typename Segment>
auto piece_holding(const std::vector<segment_piece<Segment>>& pieces, std::int64_t index) {
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), index,
                                        [](std::int64_t unit, const segment_piece<Segment>& p) { return unit < p.first; });
    return after - 1;
}

}  // namespace rawvane
