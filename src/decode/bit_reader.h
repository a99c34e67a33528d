// The bit reader shared by the compressed formats: most significant bit of
// each byte first, optionally dropping the byte that follows every 0xFF.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/input_file.h"
#include "common/status.h"
#include "decode/held_bit_reads.h"

namespace rawvane {

// Whether any byte taken from the file is 0xFF: they are the low bytes of `taken`,
// and the bytes above them are 0.
template <typename Word>
inline bool holds_ff_byte(Word taken) {
    constexpr Word low_bits = ~Word{0} / 0xFF;   // 0x01 in every byte
    const Word inverse = ~taken;                 // 0xFF bytes become zero bytes; the unused high bytes 0xFF
    return ((inverse - low_bits) & ~inverse & (low_bits << 7)) != 0;
}

// The next data byte: every failed read counts as 0xFF, so a stream cut short
// goes on as one bits, and is counted in `past_end`. The writer inserted a byte
// after every 0xFF so that no marker appears in the data; it carries nothing,
// whatever its value, and past the end there is none to drop.
template <typename Source>
inline std::uint32_t next_data_byte(Source& source, bool ff_stuffing, std::int64_t& past_end) {
    const int read = source.get_byte();
    if (read < 0) {
        ++past_end;
        return 0xFF;
    }
    if (read == 0xFF && ff_stuffing) source.get_byte();
    return static_cast<std::uint32_t>(read);
}

class local_bits;

// Reads the bits of `input` from its current position on.
class bit_reader {
public:
    // `ff_stuffing`: the byte after every 0xFF is dropped.
    bit_reader(input_stream& input, bool ff_stuffing) : input_(input), stuffing_(ff_stuffing) {}

    // Drops what is held and refills from the current position of the input.
    void start() {
        buffer_ = 0;
        count_ = 0;
        bytes_past_end_ = 0;
        refill();
    }

    // n = 0: returns 0, reads nothing. 1 <= n <= 25: the next n bits, first bit
    // highest (a larger n reads 25). Past the end of the file the stream goes on as one bits.
    std::uint32_t get_bits(int n) {
        if (n <= 0 || n > largest_bit_request || count_ < n) return get_bits_slow(n);
        const std::uint32_t result = (buffer_ >> (count_ - n)) & ((1u << n) - 1);
        count_ -= n;
        if (count_ < largest_bit_request) refill();
        return result;
    }

    // What the decoding since the last start comes to: cut short when the bits it
    // consumed reach beyond the end of the file. Bits only read ahead, and never
    // used, do not count.
    status stream_status() const { return bytes_past_end_ * 8 > count_ ? status::cut_short() : status::ok(); }

    // Leaves the reader as a start at the start of a stream followed by reads of
    // `consumed` bits would have, for a stream decoded by other means: the same
    // unread bits, the same file position, the same count of bytes made up past
    // the end. The bits are counted from a data byte of the stream, the first
    // or any later one: `position_of(j)` is the file position of the data byte
    // j places on from it (stuffing bytes are not counted), or, for a byte the
    // file does not hold, where reads come to rest at its end; `made_up(taken)`
    // is how many data bytes were made up past the end of the file, of the
    // stream's bytes before that one and the first `taken` from it on.
    template <typename Position, typename MadeUp>
    void resume_stream(std::uint64_t consumed, Position&& position_of, MadeUp&& made_up) {
        // Every read tops the unread bits up to 25 to 32, a byte at a time, so the
        // bytes taken are always the fewest that leave 25 unread.
        const std::uint64_t taken = (consumed + largest_bit_request + 7) / 8;
        const auto held = static_cast<int>(8 * taken - consumed);
        // A start at the first of the last four of them takes those four (one bits past
        // the end, where the position stays) and holds 32 bits, the first few already read.
        input_.seek(position_of(taken - 4));
        start();
        get_bits(32 - held);
        // The start saw only the last four bytes taken; of all of them, those the file lacks were made up.
        bytes_past_end_ = static_cast<std::int64_t>(made_up(taken));
    }

    // `resume_stream` for an unstuffed stream that starts at file offset `start`.
    void resume_unstuffed(std::int64_t start, std::uint64_t consumed);

    input_stream& input() const { return input_; }
    bool ff_stuffing() const { return stuffing_; }
    // The unread bits: the low `held_count()` bits of `held_bits()`, next bit highest.
    std::uint32_t held_bits() const { return buffer_; }
    int held_count() const { return count_; }
    // Data bytes made up past the end of the file since the start.
    std::int64_t bytes_past_end() const { return bytes_past_end_; }
    // Refills, its own and its `local_bits`' since it was made, that took their
    // bytes one at a time instead of in one word: only where a 0xFF byte is to be
    // unstuffed or the file ends within the word.
    std::int64_t bytewise_refills() const { return bytewise_refills_; }

private:
    friend class local_bits;

    // Takes the bytes that bring the unread bits to 25 or more, all in one go:
    // the refill runs after nearly every read, so it stays inline.
    void refill() {
        const int bytes = (largest_bit_request - count_ + 7) / 8;
        // Usually the bytes are all there and none is followed by a stuffed byte:
        // then they are taken in one step.
        if (std::uint32_t ahead; input_.peek_word(ahead)) {
            const auto taken = static_cast<std::uint32_t>(std::uint64_t{ahead} >> (32 - 8 * bytes));
            if (!stuffing_ || !holds_ff_byte(taken)) {
                buffer_ = static_cast<std::uint32_t>(std::uint64_t{buffer_} << (8 * bytes) | taken);
                input_.skip_peeked(bytes);
                count_ += 8 * bytes;
                return;
            }
        }
        ++bytewise_refills_;
        std::uint64_t word = buffer_;
        for (int i = 0; i < bytes; ++i) word = word << 8 | next_data_byte(input_, stuffing_, bytes_past_end_);
        buffer_ = static_cast<std::uint32_t>(word);
        count_ += 8 * bytes;
    }

    // Any request the inline path does not take.
    std::uint32_t get_bits_slow(int n);

    input_stream& input_;
    bool stuffing_;
    // The low `count_` bits of `buffer_` are the unread ones, next bit highest.
    // After a start there are always 25 to 32 of them between calls.
    std::uint32_t buffer_ = 0;
    int count_ = 0;
    // Data bytes taken from beyond the end of the file since the start, each made
    // up as 0xFF. They are the last ones taken, so the decoders have consumed
    // bits of them only once they number more bits than are still unread.
    std::int64_t bytes_past_end_ = 0;
    std::int64_t bytewise_refills_ = 0;
};

// The reader's state copied into a decoder's hot loop, where it can stay in
// registers: the same bits and the same file position as `get_bits`, but read
// ahead 64 bits at a time, so that a refill comes every few codes instead of
// after nearly every one. `store` hands the state back, as `get_bits` would
// have left it, before any other reader call and at the end; `load` takes it
// up again.
class local_bits : public held_bit_reads<local_bits> {
public:
    explicit local_bits(bit_reader& reader) : reader_(reader), stuffing_(reader.stuffing_) { load(); }

    void load() {
        buffer_ = reader_.buffer_;
        count_ = reader_.count_;
        past_end_ = reader_.bytes_past_end_;
        bytes_ = reader_.input_.cursor();
        last_refill_ = {bytes_.position, 0};
    }
    void store() const {
        // `get_bits` holds 25 to 32 unread bits; the whole bytes held beyond those go back.
        const int returned = std::max(count_ - largest_bit_request, 0) / 8;
        reader_.buffer_ = static_cast<std::uint32_t>(buffer_ >> (8 * returned));
        reader_.count_ = count_ - 8 * returned;
        // Bytes made up past the end are the last ones taken: the first to go back.
        reader_.bytes_past_end_ = std::max<std::int64_t>(past_end_ - returned, 0);
        byte_cursor at = bytes_;
        if (returned > 0) {
            // They all came with the last refill, which began with fewer than 25 bits
            // held: its other bytes are taken again from where it began, stuffing and all.
            at.position = last_refill_.start;
            std::int64_t counted_already = 0;
            for (int i = 0; i < last_refill_.bytes - returned; ++i) next_data_byte(at, stuffing_, counted_already);
        }
        reader_.input_.resume(at);
    }

private:
    friend class held_bit_reads<local_bits>;

    // Brings the unread bits, fewer than 25, to 56 or more.
    void refill() {
        const int bytes = refill_bytes();
        last_refill_ = {bytes_.position, bytes};
        count_ += 8 * bytes;
        if (std::uint64_t ahead; bytes_.peek_long(ahead)) {
            const std::uint64_t taken = ahead >> (64 - 8 * bytes);
            if (!stuffing_ || !holds_ff_byte(taken)) {
                buffer_ = buffer_ << (8 * bytes) | taken;
                bytes_.skip_peeked(bytes);
                return;
            }
        }
        // Counted straight into the reader: the count is no state of the loop's own.
        ++reader_.bytewise_refills_;
        for (int i = 0; i < bytes; ++i) buffer_ = buffer_ << 8 | next_data_byte(bytes_, stuffing_, past_end_);
    }

    struct refill_start {
        std::int64_t start;  // file position
        int bytes;           // data bytes taken
    };

    bit_reader& reader_;
    bool stuffing_;
    std::int64_t past_end_;  // as `bit_reader`'s count of bytes made up past the end
    byte_cursor bytes_;
    refill_start last_refill_;
};

}  // namespace rawvane
