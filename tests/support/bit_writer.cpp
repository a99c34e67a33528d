#include "support/bit_writer.h"

namespace rawvane::testing {

void bit_writer::put(std::uint32_t bits, int length) {
    for (int i = length - 1; i >= 0; --i) {
        pending_ = (pending_ << 1) | ((bits >> i) & 1u);
        if (++pending_count_ == 8) {
            emit(static_cast<std::uint8_t>(pending_));
            pending_ = 0;
            pending_count_ = 0;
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
