#include "decode/bit_reader.h"

#include "common/input_file.h"
#include "common/state.h"

namespace rawvane {

namespace {

// The low `bit_count` bits of `bit_buffer` are the unread ones, next bit highest.
std::uint32_t bit_buffer = 0;
int bit_count = 0;

// The decoders never ask for more; 25 unread bits are always held after a refill.
constexpr int largest_request = 25;

// Every failed read counts as 0xFF, so a stream cut short goes on as one bits.
std::uint32_t next_byte() {
    int byte = input_file.get_byte();
    return byte < 0 ? 0xFFu : static_cast<std::uint32_t>(byte);
}

void take_byte() {
    std::uint32_t byte = next_byte();
    bit_buffer = (bit_buffer << 8) + byte;
    bit_count += 8;
    // The writer inserted a byte after every 0xFF so that no marker appears in
    // the data; it carries nothing, whatever its value.
    if (byte == 0xFF && camera.ff_stuffing) input_file.get_byte();
}

void refill() {
    while (bit_count < largest_request) take_byte();
}

}  // namespace

std::uint32_t get_bits(int n) {
    if (n == 0) return 0;
    if (n < 0) {
        bit_buffer = 0;
        bit_count = 0;
        refill();
        return 0;
    }
    if (n > largest_request) n = largest_request;
    // Only a read before the first reset can find too few bits.
    if (bit_count < n) refill();
    std::uint32_t result = (bit_buffer >> (bit_count - n)) & ((1u << n) - 1);
    bit_count -= n;
    if (bit_count < largest_request) refill();
    return result;
}

}  // namespace rawvane
