// The input file, held in memory (mapped, or read once) so that every read can be checked.
//
// The operations follow the buffered-stream calls the decoders were designed
// around: a byte read at the end yields -1, a block read returns how much it
// could copy, a seek before the start fails and leaves the position alone, and
// a seek beyond the end succeeds (later reads then find the end).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace rawvane {

// The bytes of an input and a position in them, as a value: a reader's hot loop
// keeps it in registers, where the stream's own position would be read from and
// written to memory around every step. The byte reads follow `input_stream`'s.
struct byte_cursor {
    const std::uint8_t* data;
    std::int64_t size;
    std::int64_t position;

    int get_byte() {
        if (position < 0 || position >= size) return -1;
        return data[position++];
    }
    bool peek_word(std::uint32_t& word) const {
        if (position < 0 || size - position < 4) return false;
        const std::uint8_t* at = data + position;
        word = std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
        return true;
    }
    // The next eight bytes the same way, for readers that hold 64 bits.
    bool peek_long(std::uint64_t& word) const {
        if (position < 0 || size - position < 8) return false;
        std::memcpy(&word, data + position, sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        return true;
    }
    void skip_peeked(int count) { position += count; }
};

class input_stream {
public:
    input_stream() = default;
    // A stream holds its mapping, and its watch, until it is closed or goes.
    ~input_stream() { close(); }
    input_stream(const input_stream&) = delete;
    input_stream& operator=(const input_stream&) = delete;

    // Opens a whole regular file. Returns false with errno set when that fails.
    bool open(const char* path);
    // Uses bytes the caller keeps alive until close (fuzzing, benchmarks).
    void open_memory(std::span<const std::uint8_t> bytes);
    void close();
    // Whether the system failed to read some of a mapped file's bytes, which
    // then read as zeros (see common/mapping_watch.h).
    bool read_failed() const;

    int get_byte() {
        byte_cursor at = cursor();
        const int byte = at.get_byte();
        position_ = at.position;
        return byte;
    }
    // The next four bytes as one number, first byte highest, when the file still
    // holds four; the position stays. For readers that take several bytes at once.
    bool peek_word(std::uint32_t& word) const { return cursor().peek_word(word); }
    // Moves on over up to four bytes that `peek_word` has just shown.
    void skip_peeked(int count) { position_ += count; }
    // The bytes and the position as a value, and the position taken back from one.
    byte_cursor cursor() const { return {data_.data(), size(), position_}; }
    void resume(const byte_cursor& at) { position_ = at.position; }
    std::size_t read(void* destination, std::size_t count);
    bool seek(std::int64_t offset);
    void seek_end() { position_ = size(); }
    std::int64_t tell() const { return position_; }
    std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }
    std::span<const std::uint8_t> bytes() const { return data_; }

private:
    bool map(int fd, std::size_t length);

    void* mapping_ = nullptr;
    std::size_t mapping_length_ = 0;
    int watch_ = -1;
    std::vector<std::uint8_t> storage_;
    std::span<const std::uint8_t> data_;
    std::int64_t position_ = 0;
};

}  // namespace rawvane
