// Zeroed memory for a large scratch buffer that may grow, keeping its contents.
// It is asked to be backed by huge pages: a fresh buffer is otherwise faulted
// in 4 KiB at a time, which costs more than filling it, and given back as
// slowly. Where AddressSanitizer checks heap bounds it comes from the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rawvane {

class large_buffer {
public:
    large_buffer() = default;
    // `bytes` zeroed bytes; throws std::bad_alloc when the system has no room.
    explicit large_buffer(std::size_t bytes) { grow(bytes); }
    large_buffer(large_buffer&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    large_buffer& operator=(large_buffer&& other) noexcept;
    large_buffer(const large_buffer&) = delete;
    large_buffer& operator=(const large_buffer&) = delete;
    ~large_buffer() { release(); }

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Grows to `bytes` (a smaller size changes nothing), the bytes held kept and
    // the new ones zeroed; the buffer may move. Throws std::bad_alloc when the
    // system has no room, leaving the buffer as it was.
    void grow(std::size_t bytes);

private:
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace rawvane
