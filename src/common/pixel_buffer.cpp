#include "common/pixel_buffer.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sys/mman.h>

#include "common/bounds_checked.h"

namespace rawvane {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// The mapping behind a buffer: whole huge pages, so that none is shared with other memory.
std::size_t mapped_bytes(std::size_t count) {
    const std::size_t bytes = (count == 0 ? 1 : count) * sizeof(pixel);
    return (bytes + huge_page - 1) / huge_page * huge_page;
}

bool too_large(std::size_t count) {
    return count > (std::numeric_limits<std::size_t>::max() - huge_page) / sizeof(pixel) / 2;
}

}  // namespace

pixel* allocate_pixels(std::size_t count) {
    if (too_large(count)) {
        errno = ENOMEM;
        return nullptr;
    }
    // The sanitizer sees past the end of heap blocks, not of mappings: keep its bounds checks.
    if constexpr (bounds_checked_build) return static_cast<pixel*>(std::calloc(count == 0 ? 1 : count, sizeof(pixel)));
    const std::size_t bytes = mapped_bytes(count);
    // One huge page more than needed, so that a huge-page-aligned start lies inside.
    void* mapping = mmap(nullptr, bytes + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    // The pages before the first huge-page boundary in the mapping, and those after the buffer, go back.
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::size_t lead = (huge_page - start % huge_page) % huge_page;
    char* const aligned = static_cast<char*>(mapping) + lead;
    if (lead > 0) munmap(mapping, lead);
    if (const std::size_t tail = huge_page - lead) munmap(aligned + bytes, tail);
    // Only advice: without huge pages the buffer works the same, just slower to fault in.
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return reinterpret_cast<pixel*>(aligned);
}

void release_pixels(pixel* pixels, std::size_t count) {
    if (!pixels) return;
    if constexpr (bounds_checked_build) {
        std::free(pixels);
        return;
    }
    munmap(pixels, mapped_bytes(count));
}

}  // namespace rawvane
