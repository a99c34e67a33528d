#include "common/large_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "common/bounds_checked.h"

namespace rawvane {

large_buffer& large_buffer::operator=(large_buffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void large_buffer::grow(std::size_t bytes) {
    if (bytes <= size_) return;
    void* moved = nullptr;
    if constexpr (bounds_checked_build) {
        moved = std::realloc(data_, bytes);
        if (!moved) throw std::bad_alloc();
        std::memset(static_cast<std::uint8_t*>(moved) + size_, 0, bytes - size_);
    } else {
        // A mapping, fresh or moved with its pages, is zeroed by the system where it is new.
        moved = data_ ? mremap(data_, size_, bytes, MREMAP_MAYMOVE)
                      : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (moved == MAP_FAILED) throw std::bad_alloc();
        // Only advice: without huge pages the buffer works the same, just slower to fault in.
        madvise(moved, bytes, MADV_HUGEPAGE);
    }
    data_ = static_cast<std::uint8_t*>(moved);
    size_ = bytes;
}

void large_buffer::release() {
    if (!data_) return;
    if constexpr (bounds_checked_build) {
        std::free(data_);
    } else {
        munmap(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
}

}  // namespace rawvane
