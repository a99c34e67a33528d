#include "common/huge_page_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

#include "common/bounds_checked.h"

namespace rawvane {

namespace {

constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
// Below a huge page, a mapping of its own gains nothing.
constexpr std::size_t least_mapped_bytes = huge_page_bytes;
// An arena maps whole huge pages around what it holds, and from a quarter of
// one up a huge page costs less to fault in than the 4 KiB pages it stands for.
constexpr std::size_t least_arena_bytes = huge_page_bytes / 4;

bool mapped(std::size_t bytes) { return !bounds_checked_build && bytes >= least_mapped_bytes; }

}  // namespace

void* allocate_huge_pages(std::size_t bytes) {
    if (!mapped(bytes)) return std::malloc(bytes == 0 ? 1 : bytes);
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    // Only advice: without huge pages the memory works the same, just slower to fault in.
    madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

huge_page_arena::huge_page_arena(std::size_t bytes) {
    if (bounds_checked_build || bytes < least_arena_bytes) return;
    // One huge page more than asked for, so that a huge-page-aligned start lies inside.
    const std::size_t pages = (bytes + huge_page_bytes - 1) / huge_page_bytes;
    if (pages > static_cast<std::size_t>(-1) / huge_page_bytes - 1) return;
    mapped_ = (pages + 1) * huge_page_bytes;
    mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping_ == MAP_FAILED) {
        mapping_ = nullptr;
        return;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(mapping_);
    start_ = static_cast<char*>(mapping_) + (huge_page_bytes - at % huge_page_bytes) % huge_page_bytes;
    size_ = pages * huge_page_bytes;
    madvise(start_, size_, MADV_HUGEPAGE);
}

huge_page_arena::~huge_page_arena() {
    if (mapping_) munmap(mapping_, mapped_);
}

void* huge_page_arena::take(std::size_t bytes) {
    // Each array on a cache line of its own, so that threads filling neighbours do not share one.
    constexpr std::size_t line = 64;
    if (bytes > size_) return nullptr;
    const std::size_t rounded = (bytes + line - 1) / line * line;
    const std::size_t at = used_.fetch_add(rounded);
    if (at > size_ || rounded > size_ - at) return nullptr;
    return start_ + at;
}

bool huge_page_arena::holds(const void* memory) const {
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const auto start = reinterpret_cast<std::uintptr_t>(start_);
    return start_ && at >= start && at - start < size_;
}

scratch_buffer::scratch_buffer(std::size_t count, std::size_t size)
    : pages_(size != 0 && count <= static_cast<std::size_t>(-1) / size ? count * size : 0) {
    memory_ = pages_.take(count * size);
    if (memory_) return;
    // Room for one element at least, so that an empty buffer is not taken for a failed one.
    memory_ = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    from_heap_ = true;
}

scratch_buffer::~scratch_buffer() {
    if (from_heap_) std::free(memory_);
}

void release_huge_pages(void* memory, std::size_t bytes) {
    if (!memory) return;
    if (mapped(bytes)) {
        munmap(memory, bytes);
    } else {
        std::free(memory);
    }
}

}  // namespace rawvane
