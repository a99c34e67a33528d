// An allocator for the large scratch arrays of one file's decoding, which are
// asked to be backed by huge pages: a fresh array is otherwise faulted in 4 KiB
// at a time, which costs more than filling it, and given back as slowly. Small
// arrays, and every array where AddressSanitizer checks heap bounds, come from
// the heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

namespace rawvane {

// `bytes` bytes of fresh memory, or null; and their release.
void* allocate_huge_pages(std::size_t bytes);
void release_huge_pages(void* memory, std::size_t bytes);

// One mapping that the arrays of several segments of a decoding are carved
// from, so that together they fill huge pages where each of them alone, too
// small for one, would be faulted in 4 KiB at a time. Memory is taken from
// several threads at once, and all of it goes back with the arena. Where
// AddressSanitizer checks heap bounds it holds nothing, and every array comes
// from the heap.
class huge_page_arena {
public:
    // Holds nothing below a quarter of a huge page, where the heap's 4 KiB pages cost less.
    explicit huge_page_arena(std::size_t bytes);
    ~huge_page_arena();
    huge_page_arena(const huge_page_arena&) = delete;
    huge_page_arena& operator=(const huge_page_arena&) = delete;

    // `bytes` bytes of fresh memory from the arena, or null when it has no more.
    void* take(std::size_t bytes);
    bool holds(const void* memory) const;

private:
    void* mapping_ = nullptr;
    std::size_t mapped_ = 0;
    char* start_ = nullptr;  // the mapping's first huge-page boundary
    std::size_t size_ = 0;
    std::atomic<std::size_t> used_{0};
};

// Zeroed scratch of `count` elements of `size` bytes for one stage: on huge
// pages of its own where it fills at least a quarter of one, from the heap
// otherwise; null when there is no room for it.
class scratch_buffer {
public:
    scratch_buffer(std::size_t count, std::size_t size);
    ~scratch_buffer();
    scratch_buffer(const scratch_buffer&) = delete;
    scratch_buffer& operator=(const scratch_buffer&) = delete;

    void* get() const { return memory_; }

private:
    huge_page_arena pages_;
    void* memory_ = nullptr;
    bool from_heap_ = false;
};

// Arrays from `arena`, when given and while it has room, otherwise from
// `allocate_huge_pages`.
template <typename T>
class huge_page_allocator {
public:
    using value_type = T;
    // An array moved or swapped keeps the memory it came from.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    huge_page_allocator() = default;
    explicit huge_page_allocator(huge_page_arena* arena) noexcept : arena_(arena) {}
    template <typename U>
    huge_page_allocator(const huge_page_allocator<U>& other) noexcept : arena_(other.arena()) {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        if (arena_) {
            if (void* taken = arena_->take(count * sizeof(T))) return static_cast<T*>(taken);
        }
        void* memory = allocate_huge_pages(count * sizeof(T));
        if (!memory) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        if (arena_ && arena_->holds(memory)) return;
        release_huge_pages(memory, count * sizeof(T));
    }

    huge_page_arena* arena() const noexcept { return arena_; }

    template <typename U>
    bool operator==(const huge_page_allocator<U>& other) const noexcept {
        return arena_ == other.arena();
    }

private:
    huge_page_arena* arena_ = nullptr;
};

}  // namespace rawvane
