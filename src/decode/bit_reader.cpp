#include "decode/bit_reader.h"

#include <algorithm>

namespace rawvane {

namespace bit_reader_state {

std::uint32_t bit_buffer = 0;
int bit_count = 0;

std::uint32_t get_bits_slow(int n) {
    if (n == 0) return 0;
    if (n < 0) {
        bit_buffer = 0;
        bit_count = 0;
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
    // Every read tops the unread bits up to 25 to 32, a byte at a time, so the
    // bytes taken are always the fewest that leave 25 unread.
    const auto taken = static_cast<std::int64_t>((consumed + largest_bit_request + 7) / 8);
    const auto held = static_cast<int>(8 * static_cast<std::uint64_t>(taken) - consumed);
    // A reset just before the last four of them takes those four (one bits past the
    // end, where the position stays) and holds 32 bits, the first few already read.
    const std::int64_t size = input_file.size();
    input_file.seek(start >= size ? start : std::min(start + taken - 4, size));
    get_bits(-1);
    get_bits(32 - held);
}

}  // namespace rawvane
