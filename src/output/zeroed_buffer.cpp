#include "output/zeroed_buffer.h"

#include <cstdlib>

#include "common/failure.h"

namespace rawvane {

std::uint8_t* allocate_zeroed(std::size_t count, std::size_t size, const char* failure_text) {
    // calloc checks count x size for overflow itself.
    void* buffer = std::calloc(count, size);
    if (!buffer) fail_allocation(failure_text);
    return static_cast<std::uint8_t*>(buffer);
}

}  // namespace rawvane
