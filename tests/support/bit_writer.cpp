#include "support/bit_writer.h"

#include <algorithm>

namespace rawvane::testing {

void bit_writer::put(std::uint32_t bits, int length) {
    // At most 7 bits wait in `pending_`; take the new ones a byte at a time.
    while (length > 0) {
        int take = std::min(length, 8);
        length -= take;
        pending_ = (pending_ << take) | ((bits >> length) & ((1u << take) - 1));
        pending_count_ += take;
        if (pending_count_ >= 8) {
            pending_count_ -= 8;
            emit(static_cast<std::uint8_t>(pending_ >> pending_count_));
            pending_ &= (1u << pending_count_) - 1;
        }
    }
}

std::vector<std::uint8_t> bit_writer::finish() {
    if (pending_count_ > 0) put(0xFF, 8 - pending_count_);
    return bytes_;
}

void bit_writer::emit(std::uint8_t byte) {
    bytes_.push_back(byte);
    ++bytes_written_;
    if (stuffing_ && byte == 0xFF) bytes_.push_back(0x00);
}

}  // namespace rawvane::testing
