// An allocator for the large scratch arrays of one file's decoding, which are
// asked to be backed by huge pages: a fresh array is otherwise faulted in 4 KiB
// at a time, which costs more than filling it, and given back as slowly. Small
// arrays, and every array where AddressSanitizer checks heap bounds, come from
// the heap.
#pragma once

#include <cstddef>
#include <new>

namespace rawvane {

// `bytes` bytes of fresh memory, or null; and their release.
void* allocate_huge_pages(std::size_t bytes);
void release_huge_pages(void* memory, std::size_t bytes);

template <typename T>
class huge_page_allocator {
public:
    using value_type = T;

    huge_page_allocator() = default;
    template <typename U>
    huge_page_allocator(const huge_page_allocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* memory = allocate_huge_pages(count * sizeof(T));
        if (!memory) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept { release_huge_pages(memory, count * sizeof(T)); }

    template <typename U>
    bool operator==(const huge_page_allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace rawvane
