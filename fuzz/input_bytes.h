// The fuzz input taken a few bytes at a time, for harnesses that build their
// cases from it: numbers little-endian, 0 once the input is used up, so that
// any input, however short, makes a case.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rawvane::fuzzing {

class input_bytes {
public:
    input_bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }

    std::uint64_t take(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes && size_ > 0; ++i, ++data_, --size_) value |= std::uint64_t{*data_} << (8 * i);
        return value;
    }
    double any_double() { return std::bit_cast<double>(take(8)); }
    // In [0, 1].
    double fraction(int bytes) { return static_cast<double>(take(bytes)) / std::exp2(8 * bytes); }
    // The next `count` bytes, or as many as are left.
    std::span<const std::uint8_t> bytes(std::size_t count) {
        const std::span<const std::uint8_t> taken(data_, count < size_ ? count : size_);
        data_ += taken.size();
        size_ -= taken.size();
        return taken;
    }
    // Everything not taken yet.
    std::span<const std::uint8_t> rest() { return bytes(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace rawvane::fuzzing
