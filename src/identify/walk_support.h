// Pieces the CIFF and TIFF walkers share.
#pragma once

#include <cstdint>
#include <map>
#include <memory_resource>

#include "common/conversion.h"
#include "identify/walk_limits.h"

namespace rawvane {

// Positions are 32-bit sums of a block start and an offset from the file;
// the sum wraps, and a negative result makes the following seek fail.
inline std::int32_t position_at(std::int32_t start, std::uint32_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + offset);
}

// True once the stream sits at or past the end, where every read yields 0xFF
// bytes and leaves the position alone: an entry read there carries tag 0xFFFF,
// which no walker uses, so the rest of a directory can be passed over unread.
bool at_end_of_input(const input_stream& input);

// Counts what one walk has read against its limits. Every request is
// checked before the work it stands for; once any cap refuses one, the walk is
// over and every further request is refused.
class walk_budget {
public:
    explicit walk_budget(const walk_limits& limits) : limits_(limits) {}

    bool enter_directory() { return take(report_.directories, 1, limits_.max_directories); }
    bool take_entry() { return take(report_.entries, 1, limits_.max_entries); }
    bool take_scan(std::int64_t bytes) { return take(report_.scanned_bytes, bytes, limits_.max_scanned_bytes); }
    // Bytes that may still be scanned.
    std::int64_t scan_room() const { return exhausted_ ? 0 : limits_.max_scanned_bytes - report_.scanned_bytes; }
    const walk_limits& limits() const { return limits_; }
    // A block left out for lying too deep; the rest of the walk goes on.
    void leave_out_block() { report_.cut_short = true; }
    bool exhausted() const { return exhausted_; }
    const walk_report& report() const { return report_; }

private:
    bool take(std::int64_t& used, std::int64_t amount, std::int64_t cap);

    const walk_limits& limits_;
    walk_report report_;
    bool exhausted_ = false;
};

// Copies up to 64 bytes from the current position into `camera.model`; at the
// end of the file fewer are copied and the rest of the field stays as it was.
// False, with nothing copied, when the budget cannot pay for the bytes.
bool read_model(conversion& job, walk_budget& budget);

// Skips zero-terminated strings. It remembers each zero-free run it has
// scanned, so that a string starting anywhere inside one is skipped without
// scanning it again: a walk looks at each byte of the file at most once,
// however many entries point into the same run.
class string_skipper {
public:
    // Moves past the string at the current position (its zero byte included),
    // or to the end of the file when no zero byte follows. False, with the
    // position left alone, when the budget runs out before the string ends.
    bool skip(input_stream& input, walk_budget& budget);

private:
    // The runs scanned so far, by the position just past their end (past their
    // zero byte, or the end of the file), each with its start. Runs never
    // overlap. Their nodes live as long as the walk, and are taken from one arena.
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::map<std::int64_t, std::int64_t> runs_{&arena_};
};

}  // namespace rawvane
