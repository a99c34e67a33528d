#include "common/huge_page_allocator.h"

#include <cstdlib>
#include <sys/mman.h>

#include "common/bounds_checked.h"

namespace rawvane {

namespace {

// Below a huge page, a mapping of its own gains nothing.
constexpr std::size_t least_mapped_bytes = std::size_t{2} << 20;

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

void release_huge_pages(void* memory, std::size_t bytes) {
    if (!memory) return;
    if (mapped(bytes)) {
        munmap(memory, bytes);
    } else {
        std::free(memory);
    }
}

}  // namespace rawvane
