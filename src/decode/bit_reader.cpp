#include "decode/bit_reader.h"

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

}  // namespace rawvane
