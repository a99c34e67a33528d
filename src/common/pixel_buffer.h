// Zeroed memory for a whole image of pixels.
#pragma once

#include <cstddef>

#include "common/state.h"

namespace rawvane {

// `count` zeroed pixels, or null with errno set. Large buffers are asked to
// be backed by huge pages: a fresh buffer is otherwise faulted in 4 KiB at a
// time, which costs more than filling it.
pixel* allocate_pixels(std::size_t count);

// Releases what `allocate_pixels(count)` returned (null is ignored).
void release_pixels(pixel* pixels, std::size_t count);

}  // namespace rawvane
