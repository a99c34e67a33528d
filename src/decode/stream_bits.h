// An unstuffed bit stream read at any bit position, with no shared state, so
// that several threads can decode parts of one stream at once. It yields the
// same bits as the bit reader without stuffing: most significant bit of each
// byte first, one bits past the end of the bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace rawvane {

class stream_bits {
public:
    // Reads `bytes` from bit `position` on (counted from the first byte's top bit).
    stream_bits(std::span<const std::uint8_t> bytes, std::uint64_t position) : bytes_(bytes), position_(position) {
        hold();
    }

    std::uint64_t position() const { return position_; }

    // The next n bits (0 <= n <= 25) as a number, first bit highest; n = 0 gives 0.
    // The bits from here on are held, so that a `take` right after the bits it
    // shows needs no second load from memory.
    std::uint32_t peek(int n) {
        hold();
        return top(held_, n);
    }
    void skip(int n) { position_ += static_cast<std::uint64_t>(n); }
    void drop(int n) { skip(n); }
    std::uint32_t take(int n) {
        const std::uint64_t ahead = position_ - held_from_;
        if (ahead + static_cast<std::uint64_t>(n) > held_bits) hold();
        const std::uint32_t result = top(held_ << (position_ - held_from_), n);
        skip(n);
        return result;
    }

private:
    // A load holds at least this many bits from the position on.
    static constexpr std::uint64_t held_bits = 57;

    // The top n bits of `word`, shifted in two steps so that n = 0 never shifts by the full width.
    static std::uint32_t top(std::uint64_t word, int n) { return static_cast<std::uint32_t>((word >> 1) >> (63 - n)); }

    void hold() {
        const std::uint64_t first = position_ >> 3;
        std::uint64_t word = 0;
        if (first + 8 <= bytes_.size()) {
            std::memcpy(&word, bytes_.data() + first, sizeof word);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        } else {
            for (std::uint64_t i = 0; i < 8; ++i)
                word = word << 8 | (first + i < bytes_.size() ? bytes_[static_cast<std::size_t>(first + i)] : 0xFFu);
        }
        held_ = word << (position_ & 7);
        held_from_ = position_;
    }

    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_;
    std::uint64_t held_ = 0;
    std::uint64_t held_from_ = 0;
};

}  // namespace rawvane
