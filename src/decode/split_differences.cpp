#include "decode/split_differences.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

#include "common/parallel.h"

namespace rawvane {

namespace {

using segment = split_differences::segment;

// A decoder started at a wrong bit usually meets the true codes within a few
// dozen codes; a segment's first codes are kept this far for the meeting.
constexpr std::size_t meeting_window = 1024;
// Every so many codes a segment notes where it stands, so that the end of any
// of its codes can be found again by decoding no more than this many.
constexpr std::size_t checkpoint_spacing = 4096;

constexpr std::uint64_t no_stop = std::numeric_limits<std::uint64_t>::max();

std::int64_t decoded(const segment& part) { return static_cast<std::int64_t>(part.differences.size()); }

void decode_one(segment& into, const huff_lookup& table, stream_bits& bits) {
    const std::size_t index = into.differences.size();
    if (index % checkpoint_spacing == 0) into.checkpoints.push_back(bits.position());
    if (index < meeting_window) into.first_starts.push_back(bits.position());
    into.differences.push_back(static_cast<std::int16_t>(table.decode(bits).difference));
}

// Decodes onto the end of `into` the codes that start before `stop`, until it holds `limit`.
void decode_onward(segment& into, const huff_lookup& table, std::span<const std::uint8_t> stream,
                   std::uint64_t stop, std::int64_t limit) {
    stream_bits bits(stream, into.end);
    // Code by code while the codes' starts are noted; then a run of codes up to
    // each checkpoint at a time, with nothing else to do in the loop.
    while (decoded(into) < limit && bits.position() < stop && into.differences.size() < meeting_window)
        decode_one(into, table, bits);
    while (decoded(into) < limit && bits.position() < stop) {
        const std::size_t index = into.differences.size();
        const std::size_t run = std::min<std::size_t>(checkpoint_spacing - index % checkpoint_spacing,
                                                       static_cast<std::size_t>(limit) - index);
        if (index % checkpoint_spacing == 0) into.checkpoints.push_back(bits.position());
        into.differences.resize(index + run);
        std::int16_t* out = into.differences.data() + index;
        std::size_t done = 0;
        while (done < run && bits.position() < stop) out[done++] = static_cast<std::int16_t>(table.decode(bits).difference);
        into.differences.resize(index + done);
    }
    into.end = bits.position();
}

// Two segments decoded together on one thread, a code of each in turn: their codes
// do not depend on each other, so the processor works on both at once, where one
// alone would wait for each lookup before it can start the next.
void decode_pair(segment& a, segment& b, const huff_lookup& table, std::span<const std::uint8_t> stream,
                 std::uint64_t stop_a, std::uint64_t stop_b, std::int64_t limit) {
    const auto first_codes = std::min<std::int64_t>(limit, meeting_window);
    decode_onward(a, table, stream, stop_a, first_codes);
    decode_onward(b, table, stream, stop_b, first_codes);
    stream_bits bits_a(stream, a.end);
    stream_bits bits_b(stream, b.end);
    const auto both_go_on = [&] { return bits_a.position() < stop_a && bits_b.position() < stop_b; };
    while (decoded(a) == decoded(b) && decoded(a) < limit && both_go_on()) {
        const std::size_t index = a.differences.size();
        const std::size_t run = std::min<std::size_t>(checkpoint_spacing - index % checkpoint_spacing,
                                                       static_cast<std::size_t>(limit) - index);
        if (index % checkpoint_spacing == 0) {
            a.checkpoints.push_back(bits_a.position());
            b.checkpoints.push_back(bits_b.position());
        }
        a.differences.resize(index + run);
        b.differences.resize(index + run);
        std::int16_t* out_a = a.differences.data() + index;
        std::int16_t* out_b = b.differences.data() + index;
        std::size_t done = 0;
        for (; done < run && both_go_on(); ++done) {
            out_a[done] = static_cast<std::int16_t>(table.decode(bits_a).difference);
            out_b[done] = static_cast<std::int16_t>(table.decode(bits_b).difference);
        }
        a.differences.resize(index + done);
        b.differences.resize(index + done);
    }
    a.end = bits_a.position();
    b.end = bits_b.position();
    // The one that has not reached its end goes on alone.
    decode_onward(a, table, stream, stop_a, limit);
    decode_onward(b, table, stream, stop_b, limit);
}

// Carries the decoding of `current` on until one of its codes starts where one of
// the first codes of `next` does, and returns that code's index in `next`; none if
// `current` reaches `limit` codes first or passes all of them without meeting one.
std::optional<std::int64_t> meet(segment& current, const segment& next, const huff_lookup& table,
                                 std::span<const std::uint8_t> stream, std::int64_t limit) {
    stream_bits bits(stream, current.end);
    const auto met = first_meeting(next.first_starts, bits, [&] {
        if (decoded(current) >= limit) return false;
        decode_one(current, table, bits);
        return true;
    });
    current.end = bits.position();
    return met;
}

}  // namespace

namespace {

// The codes each segment is given room for: its share of them, by the share
// of the stream it begins, a quarter more, and its first codes, which are
// noted before the meeting, but never more than all. A segment that decodes
// more grows its array.
std::vector<std::size_t> reserved_codes(std::int64_t count, const std::vector<std::uint64_t>& bounds) {
    std::vector<std::size_t> reserved = reserved_shares(count, bounds, meeting_window);
    const auto codes = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
    for (std::size_t& room : reserved) room = std::min(room, codes);
    return reserved;
}

std::size_t reserved_bytes(const std::vector<std::size_t>& reserved) {
    return std::accumulate(reserved.begin(), reserved.end(), std::size_t{0}) * sizeof(std::int16_t);
}

}  // namespace

std::vector<std::uint64_t> split_differences::segment_bounds(std::uint64_t bytes, int pairs) {
    pairs = std::max(pairs, 1);
    std::vector<std::uint64_t> bounds;
    const auto whole = static_cast<std::int64_t>(bytes);
    for (int pair = 0; pair < pairs; ++pair) {
        const auto first = static_cast<std::uint64_t>(piece_start(whole, pairs, pair));
        const auto end = static_cast<std::uint64_t>(piece_start(whole, pairs, pair + 1));
        bounds.push_back(8 * first);
        bounds.push_back(8 * (first + (end - first) / 2));
    }
    bounds.push_back(8 * bytes);
    return bounds;
}

split_differences::split_differences(const huff_lookup& table, std::span<const std::uint8_t> stream,
                                     std::int64_t count, int pairs, int threads)
    : table_(table),
      stream_(stream),
      bounds_(segment_bounds(stream.size(), pairs)),
      reserved_(reserved_codes(count, bounds_)),
      arena_(reserved_bytes(reserved_)),
      segments_(bounds_.size() - 1) {
    const std::uint64_t parts = segments_.size();
    for (std::uint64_t k = 0; k < parts; ++k) {
        segment& part = segments_[k];
        part.end = bounds_[k];
        part.differences = decltype(part.differences)(huge_page_allocator<std::int16_t>(&arena_));
        part.differences.reserve(reserved_[k]);
    }
    const auto stop = [&](std::uint64_t index) { return bounds_[index + 1]; };
    run_pieces(static_cast<int>(parts / 2), threads, [&](int index) {
        const auto k = 2 * static_cast<std::uint64_t>(index);
        decode_pair(segments_[k], segments_[k + 1], table_, stream_, stop(k), stop(k + 1), count);
    });
    join(count);
}

void split_differences::join(std::int64_t count) {
    std::int64_t done = 0;
    std::int64_t from = 0;
    for (std::size_t k = 0;; ++k) {
        segment& current = segments_[k];
        const std::int64_t limit = from + (count - done);
        std::optional<std::int64_t> next_from;
        if (k + 1 < segments_.size() && decoded(current) < limit)
            next_from = meet(current, segments_[k + 1], table_, stream_, limit);
        // Without a meeting this segment's own decoding is the true one up to the end.
        if (!next_from) decode_onward(current, table_, stream_, no_stop, limit);
        const std::int64_t until = next_from ? decoded(current) : limit;
        pieces_.push_back({done, &current, from, until - from});
        done += until - from;
        if (!next_from) {
            bits_used_ = end_of(current, until);
            return;
        }
        from = *next_from;
    }
}

std::uint64_t split_differences::end_of(const segment& source, std::int64_t code) const {
    if (code == decoded(source)) return source.end;
    const auto index = static_cast<std::size_t>(code);
    const std::size_t checkpoint = index / checkpoint_spacing;
    stream_bits bits(stream_, source.checkpoints[checkpoint]);
    for (std::size_t i = checkpoint * checkpoint_spacing; i < index; ++i) table_.decode(bits);
    return bits.position();
}

void split_differences::copy(std::int64_t first, int n, std::int16_t* out) const {
    auto at = piece_holding(pieces_, first);
    while (n > 0) {
        const std::int64_t offset = first - at->first;
        const auto taken = static_cast<int>(std::min<std::int64_t>(n, at->count - offset));
        const std::int16_t* source = at->source->differences.data() + at->from + offset;
        std::copy(source, source + taken, out);
        out += taken;
        first += taken;
        n -= taken;
        ++at;
    }
}

}  // namespace rawvane
