// Writing to the output stream, every write checked the same way.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "common/status.h"

namespace rawvane {

// Writes `count` bytes; a short write is an output failure with the system's error.
inline status write_bytes(std::FILE* out, const void* bytes, std::size_t count) {
    if (std::fwrite(bytes, 1, count, out) == count) return status::ok();
    return status::system_failure(status_code::output_failed, errno);
}

}  // namespace rawvane
