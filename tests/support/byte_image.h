// A growable byte buffer for building test files field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rawvane::testing {

// Writes multi-byte fields in one byte order at absolute offsets; writing past
// the end grows the buffer and the gap is zero-filled.
struct byte_image {
    explicit byte_image(bool big_endian);

    void u16(std::size_t offset, std::uint16_t value);
    void u32(std::size_t offset, std::uint32_t value);
    void bytes(std::size_t offset, std::span<const std::uint8_t> values);

    std::vector<std::uint8_t> data;
    bool big_endian;

private:
    void put(std::size_t offset, std::uint32_t value, int width);
};

}  // namespace rawvane::testing
