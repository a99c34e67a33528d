#include "decode/unstuffed_stream.h"

#include <algorithm>
#include <cstring>

#include "common/parallel.h"

namespace rawvane {

namespace {

// A piece smaller than this is unstuffed sooner than a thread starts.
constexpr std::int64_t least_piece_bytes = std::int64_t{256} << 10;

// Walks the data bytes of file[begin, end), which begins with a data byte and
// ends where one may begin (or at the end of the file): calls run(from, length)
// for every run of bytes taken, in order, each run but the last ending with a 0xFF.
template <typename Run>
void for_each_run(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, Run&& run) {
    while (begin < end) {
        const auto* marker = static_cast<const std::uint8_t*>(std::memchr(file.data() + begin, 0xFF, end - begin));
        const std::size_t taken = marker ? static_cast<std::size_t>(marker - (file.data() + begin)) + 1 : end - begin;
        run(begin, taken);
        // The byte after a 0xFF is dropped, if the file holds one.
        begin = std::min(begin + taken + (marker ? 1 : 0), end);
    }
}

std::size_t data_bytes(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end) {
    std::size_t count = 0;
    for_each_run(file, begin, end, [&](std::size_t, std::size_t length) { count += length; });
    return count;
}

}  // namespace

unstuffed_stream::unstuffed_stream(std::span<const std::uint8_t> file, std::int64_t start, std::size_t most,
                                   int threads)
    : file_(file), rest_(std::max(start, static_cast<std::int64_t>(file.size()))) {
    const std::size_t size = file.size();
    const std::size_t at = start < 0 ? size : std::min(static_cast<std::size_t>(start), size);
    // No more file than `most` data bytes can come from.
    const std::size_t end = size - at > 2 * most ? at + 2 * most : size;
    const int count = piece_count(static_cast<std::int64_t>(end - at), least_piece_bytes, threads);
    for (int k = 0; k < count; ++k) {
        std::size_t begin = at + (end - at) * static_cast<std::size_t>(k) / static_cast<std::size_t>(count);
        while (k > 0 && begin < end && file[begin - 1] == 0xFF) ++begin;
        if (pieces_.empty() || begin > pieces_.back().begin) pieces_.push_back({begin, end, 0});
        if (pieces_.size() > 1) pieces_[pieces_.size() - 2].end = begin;
    }
    std::vector<std::size_t> counts(pieces_.size());
    run_pieces(static_cast<int>(pieces_.size()), threads, [&](int k) {
        const piece& p = pieces_[static_cast<std::size_t>(k)];
        counts[static_cast<std::size_t>(k)] = data_bytes(file, p.begin, p.end);
    });
    std::size_t total = 0;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        pieces_[k].first = total;
        total += counts[k];
    }
    bytes_.resize(std::min(total, most));
    run_pieces(static_cast<int>(pieces_.size()), threads, [&](int k) {
        const piece& p = pieces_[static_cast<std::size_t>(k)];
        std::size_t to = p.first;
        for_each_run(file, p.begin, p.end, [&](std::size_t from, std::size_t length) {
            const std::size_t room = bytes_.size() - std::min(to, bytes_.size());
            std::memcpy(bytes_.data() + to, file.data() + from, std::min(length, room));
            to += length;
        });
    });
}

std::int64_t unstuffed_stream::file_position(std::uint64_t index) const {
    if (index >= bytes_.size()) return rest_;
    const auto at = std::upper_bound(pieces_.begin(), pieces_.end(), index,
                                     [](std::uint64_t i, const piece& p) { return i < p.first; }) - 1;
    std::size_t before = index - at->first;
    std::size_t position = at->end;
    for_each_run(file_, at->begin, at->end, [&](std::size_t from, std::size_t length) {
        if (position == at->end && before < length) position = from + before;
        before -= std::min(before, length);
    });
    return static_cast<std::int64_t>(position);
}

}  // namespace rawvane
