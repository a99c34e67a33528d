// The data bytes of a stuffed stream, in one buffer: its writer put a byte
// after every 0xFF so that no marker appears in the data, and the bit reader
// drops that byte, whatever its value. Without them the stream can be read at
// any bit by `stream_bits`, on any thread.
//
// Whether a byte is dropped depends on the bytes before it, but only as far back
// as the last byte that is not 0xFF: a byte that follows one is always data, as
// only a data byte 0xFF is followed by a dropped one. So the stream is cut into
// pieces at such bytes and each piece is unstuffed on its own thread: first
// every piece's data bytes are counted, then each is copied to its place.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace rawvane {

class unstuffed_stream {
public:
    // The data bytes of the stream at `start` in `file`, as the bit reader takes
    // them, up to `most` of them, found on up to `threads` threads.
    unstuffed_stream(std::span<const std::uint8_t> file, std::int64_t start, std::size_t most, int threads);

    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // The file position of data byte `index`; for a byte past those the file
    // holds, where reads come to rest at its end. Only meaningful for indices
    // below `most`, or where the file ends before them.
    std::int64_t file_position(std::uint64_t index) const;

private:
    struct piece {
        std::size_t begin;  // file position of its first byte, a data byte
        std::size_t end;
        std::size_t first;  // index of its first data byte
    };

    std::span<const std::uint8_t> file_;
    std::int64_t rest_;  // where reads come to rest: the end of the file, or the start beyond it
    std::vector<piece> pieces_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace rawvane
