#include "support/limited_stream.h"

#include <cerrno>

namespace rawvane::testing {

limited_stream::limited_stream(std::size_t room) : room_(room) {
    stream_ = ::fopencookie(this, "wb", {nullptr, &limited_stream::write, nullptr, nullptr});
    // A one-byte buffer: every write that crosses the limit comes back short.
    // (Unbuffered, the C library reports some failed writes as complete.)
    if (stream_) std::setvbuf(stream_, buffer_, _IOFBF, sizeof buffer_);
}

limited_stream::~limited_stream() {
    if (stream_) std::fclose(stream_);
}

ssize_t limited_stream::write(void* cookie, const char*, std::size_t size) {
    auto* self = static_cast<limited_stream*>(cookie);
    if (size > self->room_) {
        self->room_ = 0;
        errno = ENOSPC;
        return -1;
    }
    self->room_ -= size;
    return static_cast<ssize_t>(size);
}

}  // namespace rawvane::testing
