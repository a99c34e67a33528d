#include "decode/split_blocks.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

#include "common/parallel.h"
#include "decode/block_codes.h"
#include "decode/stuffed_bits.h"

namespace rawvane {

namespace {

using segment = split_blocks::segment;

// A decoder started at a wrong bit soon reads the true codes, but meets the
// true block positions only by chance where the blocks carry no end of block:
// after a few dozen blocks as a rule, now and then after several hundred. A
// segment's first block starts are kept this far for the meeting.
constexpr std::size_t meeting_window = 2048;
// How far a segment's decoding is carried on past its end, on its own thread,
// to meet the next segment; the rest of a longer way is taken in the join.
constexpr std::int64_t carried_blocks = 2 * static_cast<std::int64_t>(meeting_window);
// The blocks a segment is given room for past its share, for that way on: as a
// rule it meets the next segment after a few dozen.
constexpr std::size_t usual_way_on = 256;
// Every so many blocks a segment notes where it stands, so that the end of any
// of its blocks can be found again by decoding no more than this many.
constexpr std::size_t checkpoint_spacing = 1024;
// A segment holds at most this many times its share of the blocks: a stream of
// blocks far shorter than any camera writes cannot make the segments hold many
// times the blocks asked for. The true decoding goes on through the rest.
constexpr std::int64_t most_blocks_per_share = 4;

constexpr std::uint64_t no_stop = std::numeric_limits<std::uint64_t>::max();

struct block_reader {
    const huff_lookup& first;
    const huff_lookup& second;
    std::span<const std::uint8_t> file;
};

std::int64_t decoded(const segment& part) { return static_cast<std::int64_t>(part.differences.size() / block_size); }

void decode_one(segment& into, const block_reader& reader, stuffed_bits& bits) {
    const std::size_t index = into.differences.size() / block_size;
    if (index % checkpoint_spacing == 0) into.checkpoints.push_back(bits.position());
    // The block's codes go to a small array that stays in the cache, and from there
    // in one copy to the segment's memory, fresh and far larger than the cache.
    std::int16_t difference[block_size] = {};
    decode_block_differences(reader.first, reader.second, bits, difference);
    into.differences.insert(into.differences.end(), difference, difference + block_size);
    into.carried.push_back(wrapping_add(into.carried.empty() ? 0 : into.carried.back(), difference[0]));
}

std::int32_t wrapping_difference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The sum of the first differences of the segment's blocks before block `index`.
std::int32_t carried_before(const segment& part, std::int64_t index) {
    return index == 0 ? 0 : part.carried[static_cast<std::size_t>(index - 1)];
}

// A segment's own part: the blocks that start before its stop, up to `limit` of
// them, the first ones' starts noted for the meeting.
void decode_segment(segment& part, const block_reader& reader, std::int64_t limit) {
    stuffed_bits bits(reader.file, part.end);
    while (decoded(part) < limit && bits.position() < part.stop) {
        if (part.first_starts.size() < meeting_window) part.first_starts.push_back(bits.position());
        decode_one(part, reader, bits);
    }
    part.end = bits.position();
    part.bytewise_refills += bits.bytewise_refills();
}

// Decodes onto the end of `into` the blocks that start before `stop`, until it holds `limit`.
void decode_onward(segment& into, const block_reader& reader, std::uint64_t stop, std::int64_t limit) {
    stuffed_bits bits(reader.file, into.end);
    while (decoded(into) < limit && bits.position() < stop) decode_one(into, reader, bits);
    into.end = bits.position();
    into.bytewise_refills += bits.bytewise_refills();
}

// Carries the decoding of `current` on until it starts a block where one of the
// first blocks of `next` starts, and returns that block's index in `next`; none
// if `current` reaches `limit` blocks first or passes all of them without meeting one.
std::optional<std::int64_t> meet(segment& current, const segment& next, const block_reader& reader,
                                 std::int64_t limit) {
    stuffed_bits bits(reader.file, current.end);
    const auto met = first_meeting(next.first_starts, bits, [&] {
        if (decoded(current) >= limit) return false;
        decode_one(current, reader, bits);
        return true;
    });
    current.end = bits.position();
    current.bytewise_refills += bits.bytewise_refills();
    return met;
}

// Where `segments` segments of file[start, end) begin, each at a data byte: the
// stream's first, or a byte after one that is not 0xFF, which no dropped byte
// follows. Cuts that find no such byte before the next are left out.
std::vector<std::uint64_t> segment_starts(std::span<const std::uint8_t> file, std::uint64_t start, std::uint64_t end,
                                          int segments) {
    std::vector<std::uint64_t> starts{start};
    const int parts = std::max(segments, 1);
    const auto bytes = static_cast<std::int64_t>(end - start);
    for (int k = 1; k < parts; ++k) {
        std::uint64_t at =
            std::max(start + static_cast<std::uint64_t>(piece_start(bytes, parts, k)), starts.back() + 1);
        while (at < end && file[static_cast<std::size_t>(at - 1)] == 0xFF) ++at;
        if (at < end) starts.push_back(at);
    }
    return starts;
}

}  // namespace

std::vector<std::size_t> split_blocks::reserved_blocks(std::int64_t count, const std::vector<std::uint64_t>& starts,
                                                       std::uint64_t end) {
    // Its share of the blocks, by the share of the stream it begins, a quarter
    // more, and the way on to meet the next segment.
    std::vector<std::uint64_t> bounds = starts;
    bounds.push_back(std::max(end / 8, starts.back()));
    return reserved_shares(count, bounds, usual_way_on);
}

split_blocks::split_blocks(const huff_lookup& first, const huff_lookup& second, std::span<const std::uint8_t> file,
                           std::uint64_t start, std::uint64_t end, std::int64_t count, int segments, int threads)
    : split_blocks(first, second, file, segment_starts(file, start, std::max(start, end), segments),
                   8 * std::max(start, end), count, threads) {}

split_blocks::split_blocks(const huff_lookup& first, const huff_lookup& second, std::span<const std::uint8_t> file,
                           const std::vector<std::uint64_t>& starts, std::uint64_t end, std::int64_t count,
                           int threads)
    : first_(first),
      second_(second),
      file_(file),
      reserved_(reserved_blocks(count, starts, end)),
      arena_(std::accumulate(reserved_.begin(), reserved_.end(), std::size_t{0}) * block_size * sizeof(std::int16_t)) {
    segments_.resize(starts.size());
    const std::uint64_t parts = segments_.size();
    const std::int64_t wanted = std::max<std::int64_t>(count, 0);
    const std::int64_t share = most_blocks_per_share * (wanted / static_cast<std::int64_t>(parts) + 1) +
                               static_cast<std::int64_t>(meeting_window);
    const std::int64_t most = std::min(wanted, share);
    for (std::uint64_t k = 0; k < parts; ++k) {
        segment& part = segments_[k];
        part.end = 8 * starts[k];
        part.stop = k + 1 < parts ? 8 * starts[k + 1] : end;
        // The segments' differences lie side by side in one arena, so that the
        // huge pages they touch are about as many as they fill; a segment that
        // decodes more than its room grows its array on its own thread.
        part.differences = decltype(part.differences)(huge_page_allocator<std::int16_t>(&arena_));
        part.differences.reserve(reserved_[k] * block_size);
        // The other arrays are small: all the room a segment may fill, taken here.
        const auto blocks = static_cast<std::size_t>(most + carried_blocks);
        part.carried.reserve(blocks);
        part.first_starts.reserve(std::min(blocks, meeting_window));
        part.checkpoints.reserve(blocks / checkpoint_spacing + 1);
    }
    const block_reader reader{first_, second_, file_};
    run_pieces(static_cast<int>(parts), threads,
               [&](int k) { decode_segment(segments_[static_cast<std::size_t>(k)], reader, most); });
    // Each segment's decoding carried on to meet the next one's, all at once: where
    // the join finds a segment's decoding to be the true one, so is its way on to the
    // next, and so the next segment's from the meeting on.
    met_.resize(parts);
    run_pieces(static_cast<int>(parts) - 1, threads, [&](int k) {
        segment& part = segments_[static_cast<std::size_t>(k)];
        met_[static_cast<std::size_t>(k)] = meet(part, segments_[static_cast<std::size_t>(k) + 1], reader,
                                                 decoded(part) + carried_blocks);
    });
    join(wanted);
}

void split_blocks::join(std::int64_t count) {
    const block_reader reader{first_, second_, file_};
    std::int64_t done = 0;
    std::int64_t from = 0;
    // The decoding of segment `k` is the true one from its block `from` on.
    for (std::size_t k = 0;;) {
        segment& current = segments_[k];
        const std::int64_t limit = from + (count - done);
        std::size_t next = k + 1;
        std::optional<std::int64_t> met = met_[k];
        // Without a meeting on the segment's own thread, the true decoding goes on
        // here: through the next segment when it meets none of its first blocks,
        // and then to the one after it.
        for (; !met && next < segments_.size() && decoded(current) < limit; ++next) {
            if ((met = meet(current, segments_[next], reader, limit))) break;
            decode_onward(current, reader, segments_[next].stop, limit);
        }
        if (!met) decode_onward(current, reader, no_stop, limit);
        const std::int64_t until = met ? std::min(decoded(current), limit) : limit;
        pieces_.push_back({done, &current, from, until - from});
        done += until - from;
        if (until == limit) {
            end_ = end_of(current, until);
            return;
        }
        ++meetings_;
        from = *met;
        k = next;
    }
}

std::uint64_t split_blocks::end_of(const segment& source, std::int64_t block) const {
    if (block == decoded(source)) return source.end;
    const auto index = static_cast<std::size_t>(block);
    const std::size_t checkpoint = index / checkpoint_spacing;
    stuffed_bits bits(file_, source.checkpoints[checkpoint]);
    for (std::size_t i = checkpoint * checkpoint_spacing; i < index; ++i) {
        std::int16_t ignored[block_size] = {};
        decode_block_differences(first_, second_, bits, ignored);
    }
    return bits.position();
}

decoding_counts split_blocks::counts() const {
    std::int64_t bytewise_refills = 0;
    for (const segment& part : segments_) bytewise_refills += part.bytewise_refills;
    return {static_cast<int>(segments_.size()), static_cast<int>(pieces_.size()), meetings_, bytewise_refills};
}

std::vector<std::int32_t> split_blocks::carries(std::int64_t spacing) const {
    std::vector<std::int32_t> out;
    std::int32_t carry = 0;  // before the piece
    for (const piece& p : pieces_) {
        const std::int32_t base = carried_before(*p.source, p.from);
        // The first block of the piece at a multiple of the spacing, and on from there.
        for (std::int64_t block = (p.first + spacing - 1) / spacing * spacing; block < p.first + p.count; block += spacing)
            out.push_back(wrapping_add(carry, wrapping_difference(carried_before(*p.source, p.from + block - p.first), base)));
        carry = wrapping_add(carry, wrapping_difference(carried_before(*p.source, p.from + p.count), base));
    }
    return out;
}

void split_blocks::block(std::int64_t index, std::int16_t (&difference)[64]) const {
    const auto at = piece_holding(pieces_, index);
    const std::int16_t* coded = at->source->differences.data() + static_cast<std::size_t>(at->from + index - at->first) * block_size;
    std::copy(coded, coded + block_size, difference);
}

}  // namespace rawvane
