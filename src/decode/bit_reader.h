// The bit reader shared by the compressed formats: most significant bit of
// each byte first, optionally dropping the byte that follows every 0xFF.
#pragma once

#include <cstdint>

#include "common/input_file.h"
#include "common/state.h"

namespace rawvane {

// The decoders never ask for more; 25 unread bits are always held after a refill.
constexpr int largest_bit_request = 25;

namespace bit_reader_state {

// The low `bit_count` bits of `bit_buffer` are the unread ones, next bit highest.
// After a reset there are always 25 to 32 of them between calls.
extern std::uint32_t bit_buffer;
extern int bit_count;

// Whether any byte taken from the file is 0xFF: they are the low bytes of `taken`,
// and the bytes above them are 0.
inline bool holds_ff_byte(std::uint32_t taken) {
    const std::uint32_t inverse = ~taken;  // 0xFF bytes become zero bytes; the unused high bytes 0xFF
    return ((inverse - 0x01010101u) & ~inverse & 0x80808080u) != 0;
}

// Takes the bytes that bring the unread bits of `buffer` to 25 or more, all in
// one go: the refill runs after nearly every read, so it stays inline.
template <typename Source>
inline void refill(std::uint32_t& buffer, int& count, Source& source) {
    const int bytes = (largest_bit_request - count + 7) / 8;
    // Usually the bytes are all there and none is followed by a stuffed byte:
    // then they are taken in one step.
    if (std::uint32_t ahead; source.peek_word(ahead)) {
        const auto taken = static_cast<std::uint32_t>(std::uint64_t{ahead} >> (32 - 8 * bytes));
        if (!camera.ff_stuffing || !holds_ff_byte(taken)) {
            buffer = static_cast<std::uint32_t>(std::uint64_t{buffer} << (8 * bytes) | taken);
            source.skip_peeked(bytes);
            count += 8 * bytes;
            return;
        }
    }
    std::uint64_t word = buffer;
    for (int i = 0; i < bytes; ++i) {
        // Every failed read counts as 0xFF, so a stream cut short goes on as one bits.
        const int read = source.get_byte();
        const std::uint32_t byte = read < 0 ? 0xFFu : static_cast<std::uint32_t>(read);
        word = word << 8 | byte;
        // The writer inserted a byte after every 0xFF so that no marker appears in
        // the data; it carries nothing, whatever its value.
        if (byte == 0xFF && camera.ff_stuffing) source.get_byte();
    }
    buffer = static_cast<std::uint32_t>(word);
    count += 8 * bytes;
}

inline void refill() { refill(bit_buffer, bit_count, input_file); }

// Any request the inline path below does not take.
std::uint32_t get_bits_slow(int n);

}  // namespace bit_reader_state

// n = 0: returns 0, reads nothing. n = -1: resets and refills from the current
// position of `input_file`. 1 <= n <= 25: the next n bits, first bit highest.
// Past the end of the file the stream goes on as one bits.
inline std::uint32_t get_bits(int n) {
    using namespace bit_reader_state;
    if (n <= 0 || n > largest_bit_request || bit_count < n) return get_bits_slow(n);
    const std::uint32_t result = (bit_buffer >> (bit_count - n)) & ((1u << n) - 1);
    bit_count -= n;
    if (bit_count < largest_bit_request) refill();
    return result;
}

// Leaves the reader as a reset at file offset `start` followed by reads of
// `consumed` bits would have, for an unstuffed stream decoded by other means:
// the same unread bits, the same file position.
void resume_unstuffed(std::int64_t start, std::uint64_t consumed);

// The reader's state copied into a decoder's hot loop, where it can stay in
// registers: the same bits, the same refills, the same file position as
// `get_bits`. `store` hands the state back before any other reader call and
// at the end; `load` takes it up again.
class local_bits {
public:
    local_bits() { load(); }

    void load() {
        buffer_ = bit_reader_state::bit_buffer;
        count_ = bit_reader_state::bit_count;
        bytes_ = input_file.cursor();
    }
    void store() const {
        bit_reader_state::bit_buffer = buffer_;
        bit_reader_state::bit_count = count_;
        input_file.resume(bytes_);
    }

    // The next n bits (0 <= n <= 25) without consuming them, for table lookups;
    // consuming them afterwards with `skip` leaves the reader where `get_bits` would have.
    std::uint32_t peek(int n) {
        if (count_ < n) bit_reader_state::refill(buffer_, count_, bytes_);
        return (buffer_ >> (count_ - n)) & ((1u << n) - 1);
    }
    void skip(int n) {
        count_ -= n;
        if (count_ < largest_bit_request) bit_reader_state::refill(buffer_, count_, bytes_);
    }
    // Consumes n bits (0 <= n <= 25) that `peek` has shown, leaving the top-up to
    // the `take` that follows, so that a code and its difference cost one refill.
    // The held bits may be fewer than 25 until then.
    void drop(int n) { count_ -= n; }
    // The next n bits, consumed; n = 0 takes the same steps as any other width (and
    // gives 0), so that a width that follows the data costs no hard-to-predict branch.
    std::uint32_t take(int n) {
        // Rare: before the first reset, or a long difference after a `drop`.
        if (count_ < n) bit_reader_state::refill(buffer_, count_, bytes_);
        const auto result =
            static_cast<std::uint32_t>(std::uint64_t{buffer_} >> (count_ - n) & ((std::uint64_t{1} << n) - 1));
        skip(n);
        return result;
    }

private:
    std::uint32_t buffer_;
    int count_;
    byte_cursor bytes_;
};

}  // namespace rawvane
