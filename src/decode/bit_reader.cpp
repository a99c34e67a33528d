#include "decode/bit_reader.h"

#include <algorithm>

namespace rawvane {

namespace bit_reader_state {

std::uint32_t bit_buffer = 0;
int bit_count = 0;
std::int64_t bytes_past_end = 0;

std::uint32_t get_bits_slow(int n) {
    if (n == 0) return 0;
    if (n < 0) {
        bit_buffer = 0;
        bit_count = 0;
        bytes_past_end = 0;
        refill();
        return 0;
    }
    if (n > largest_bit_request) n = largest_bit_request;
    // Only a read before the first reset can find too few bits.
    if (bit_count < n) refill();
    std::uint32_t result = (bit_buffer >> (bit_count - n)) & ((1u << n) - 1);
    bit_count -= n;
    if (bit_count < largest_bit_request) refill();
    return result;
}

}  // namespace bit_reader_state

void resume_unstuffed(std::int64_t start, std::uint64_t consumed) {
    const std::int64_t size = input_file.size();
    const auto bytes_in_file = static_cast<std::uint64_t>(std::max<std::int64_t>(size - start, 0));
    resume_stream(consumed, bytes_in_file, [&](std::uint64_t byte) {
        return start >= size ? start : std::min(start + static_cast<std::int64_t>(byte), size);
    });
}

}  // namespace rawvane
