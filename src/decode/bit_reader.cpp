/*
 * Serves the bit requests the inline path passes on, and repositions a reader after an unstuffed
 * stream was decoded elsewhere.
 */
#include "decode/bit_reader.h"

#include <algorithm>

namespace rawvane {

std::uint32_t bit_reader::get_bits_slow(int n) {
    if (n <= 0) return 0;
    if (n > largest_bit_request) n = largest_bit_request;
    // Only a read before the first start can find too few bits.
    if (count_ < n) refill();
    // With 30 bits held, n = 5 shifts by 25 and keeps the top five.
    std::uint32_t result = (buffer_ >> (count_ - n)) & ((1u << n) - 1);
    count_ -= n;
    if (count_ < largest_bit_request) refill();
    return result;
}

void bit_reader::resume_unstuffed(std::int64_t start, std::uint64_t consumed) {
    const std::int64_t size = input_.size();
    // Zero when `start` is past the end; with 10 bytes left and 13 taken, 3 were made up.
    const auto bytes_in_file = static_cast<std::uint64_t>(std::max<std::int64_t>(size - start, 0));
    resume_stream(
        consumed,
        [&](std::uint64_t byte) {
            return start >= size ? start : std::min(start + static_cast<std::int64_t>(byte), size);
        },
        [&](std::uint64_t taken) { return taken > bytes_in_file ? taken - bytes_in_file : 0; });
}

}  // namespace rawvane
