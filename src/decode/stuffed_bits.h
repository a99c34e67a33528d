// A stuffed stream read straight from the file's bytes from any data byte on,
// with no shared state, so that several threads can decode parts of one stream
// at once: the bits the shared bit reader gives with stuffing on, the byte after
// every data byte 0xFF dropped whatever its value, one bits past the end. The
// next bits are held in a register as the hot-loop bit reader holds them.
//
// Where a bit lies is counted in the file: the position of the byte that holds
// it, times 8, plus its place in the byte; bytes past the end of the file count
// on from it, one for each byte read there. So positions grow with every bit
// read and skip the dropped bytes, and two readers at the same position read
// the same bits from there on.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "decode/bit_reader.h"
#include "decode/held_bit_reads.h"

namespace rawvane {

class stuffed_bits : public held_bit_reads<stuffed_bits> {
public:
    // Reads `file` from bit `position` on, which lies in a data byte: a byte that
    // the bit reader takes (never one it drops).
    stuffed_bits(std::span<const std::uint8_t> file, std::uint64_t position) : file_(file), next_(position / 8) {
        refill();
        count_ -= static_cast<int>(position % 8);
    }

    // Where the next bit lies. A dropped byte between it and the bytes not yet
    // taken puts it 8 bits further back.
    std::uint64_t position() const {
        const auto dropped = static_cast<std::uint64_t>(std::popcount(marks_ & low_mask(count_)));
        return 8 * (next_ - dropped) - static_cast<std::uint64_t>(count_);
    }

    // Refills since it was made that took their bytes one at a time instead of in
    // one word: only where a 0xFF byte is among them or the file ends within the word.
    std::int64_t bytewise_refills() const { return bytewise_refills_; }

    // The data byte after the one at file position `at`, as the bit reader takes them.
    static std::uint64_t next_data_byte(std::span<const std::uint8_t> file, std::uint64_t at) {
        return at + (at + 1 < file.size() && file[static_cast<std::size_t>(at)] == 0xFF ? 2 : 1);
    }

private:
    friend class held_bit_reads<stuffed_bits>;

    static std::uint64_t low_mask(int n) { return (std::uint64_t{1} << n) - 1; }

    // Brings the held bits to 56 or more.
    void refill() {
        const int bytes = refill_bytes();
        count_ += 8 * bytes;
        // Usually the bytes are all there and none is 0xFF: then they are taken in one step.
        if (next_ + 8 <= file_.size()) {
            std::uint64_t word;
            std::memcpy(&word, file_.data() + next_, sizeof word);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
            const std::uint64_t taken = word >> (64 - 8 * bytes);
            if (!holds_ff_byte(taken)) {
                buffer_ = buffer_ << (8 * bytes) | taken;
                marks_ <<= 8 * bytes;
                next_ += static_cast<std::uint64_t>(bytes);
                return;
            }
        }
        ++bytewise_refills_;
        for (int i = 0; i < bytes; ++i) take_byte();
    }

    // A data byte 0xFF is marked at its lowest bit, as long as some of its bits
    // are unread: the byte it is followed by, dropped, lies after them.
    void take_byte() {
        const std::uint64_t byte = next_ < file_.size() ? file_[static_cast<std::size_t>(next_)] : 0xFFu;
        const std::uint64_t after = next_data_byte(file_, next_);
        buffer_ = buffer_ << 8 | byte;
        marks_ = marks_ << 8 | (after - next_ - 1);
        next_ = after;
    }

    std::span<const std::uint8_t> file_;
    std::uint64_t next_;       // the first byte not yet looked at
    std::uint64_t marks_ = 0;  // in step with `buffer_`: the data bytes 0xFF
    std::int64_t bytewise_refills_ = 0;
};

}  // namespace rawvane
