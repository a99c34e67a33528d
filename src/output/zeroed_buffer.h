// The writers' scratch memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rawvane {

// `count` zeroed elements of `size` bytes, to be released with std::free.
// The conversion cannot go on without it: on failure this reports
// `failure_text` with the system's reason and ends the run.
std::uint8_t* allocate_zeroed(std::size_t count, std::size_t size, const char* failure_text);

}  // namespace rawvane
