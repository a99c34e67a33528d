// Pieces the CIFF and TIFF walkers share.
#pragma once

#include <cstdint>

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
bool at_end_of_input();

// Copies up to 64 bytes from the current position into `camera.model`; at the
// end of the file fewer are copied and the rest of the field stays as it was.
void read_model();

// Counts what one walk has visited against `walker_limits`. Once any cap is
// reached the walk is over: every further request is refused.
class walk_budget {
public:
    bool enter_directory() { return take(directories_, 1, walker_limits.max_directories); }
    bool take_entry() { return take(entries_, 1, walker_limits.max_entries); }
    // The scan has already been done; this only stops the next one.
    void charge_scan(std::int64_t bytes) { take(scanned_, bytes, walker_limits.max_scanned_bytes); }
    bool exhausted() const { return exhausted_; }

private:
    bool take(std::int64_t& used, std::int64_t amount, std::int64_t cap);

    std::int64_t directories_ = 0;
    std::int64_t entries_ = 0;
    std::int64_t scanned_ = 0;
    bool exhausted_ = false;
};

// Moves past the zero-terminated string at the current position (its zero
// byte included), or to the end of the file when no zero byte follows.
void skip_string(walk_budget& budget);

}  // namespace rawvane
