// The reads of a hot-loop bit reader that holds its next bits in a 64-bit
// register: a peek is a shift, and the reader's own `refill` brings the held
// bits to 56 or more from wherever its bytes come from, every few codes.
#pragma once

#include <cstdint>

namespace rawvane {

// The decoders never ask for more; 25 unread bits are always held after a refill.
constexpr int largest_bit_request = 25;

template <typename Reader>
class held_bit_reads {
public:
    // The next n bits (0 <= n <= 25) without consuming them, for table lookups;
    // consuming them afterwards with `skip` leaves the reader where reading them would have.
    std::uint32_t peek(int n) {
        if (count_ < n) reader().refill();
        return low_bits(buffer_ >> (count_ - n), n);
    }
    void skip(int n) {
        count_ -= n;
        if (count_ < largest_bit_request) reader().refill();
    }
    // Consumes n bits (0 <= n <= 25) that `peek` has shown, leaving the top-up to
    // the `take` that follows. The held bits may be fewer than 25 until then.
    void drop(int n) { count_ -= n; }
    // The next n bits, consumed; n = 0 takes the same steps as any other width (and
    // gives 0), so that a width that follows the data costs no hard-to-predict branch.
    std::uint32_t take(int n) {
        if (count_ < n) reader().refill();
        const std::uint32_t result = low_bits(buffer_ >> (count_ - n), n);
        skip(n);
        return result;
    }

protected:
    static std::uint32_t low_bits(std::uint64_t word, int n) {
        return static_cast<std::uint32_t>(word & ((std::uint64_t{1} << n) - 1));
    }

    // The bytes a refill takes: whole ones, up to 63 bits held, so that no shift
    // covers the whole word.
    int refill_bytes() const { return (63 - count_) / 8; }

    std::uint64_t buffer_ = 0;  // the low `count_` bits are the unread ones, next bit highest
    int count_ = 0;

private:
    Reader& reader() { return static_cast<Reader&>(*this); }
};

}  // namespace rawvane
