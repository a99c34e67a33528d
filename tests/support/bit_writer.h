// Writes a bit stream the way the compressed raw formats store it: most
// significant bit of each byte first, optionally with a 0x00 byte inserted
// after every 0xFF.
#pragma once

#include <cstdint>
#include <vector>

namespace rawvane::testing {

class bit_writer {
public:
    explicit bit_writer(bool stuffing) : stuffing_(stuffing) {}

    // Appends the low `length` bits of `bits` (0 to 32), the highest first.
    void put(std::uint32_t bits, int length);

    // Completes the last byte with one bits and returns the stream.
    std::vector<std::uint8_t> finish();

    std::size_t bit_length() const { return bytes_written_ * 8 + static_cast<std::size_t>(pending_count_); }

private:
    void emit(std::uint8_t byte);

    bool stuffing_;
    std::vector<std::uint8_t> bytes_;
    std::size_t bytes_written_ = 0;  // data bytes, not counting stuffing
    std::uint32_t pending_ = 0;
    int pending_count_ = 0;
};

}  // namespace rawvane::testing
