/*
 * Keeps what is written to a stdio stream in memory pieces and later replays them to another
 * stream. The C library buffers the writes and hands them to take, which appends them to the
 * pieces; pass_on flushes that buffer first, then sends the pieces in order.
 */
#include "driver/held_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace rawvane {

namespace {

// Each piece is twice the one before, from a few messages' room to this.
constexpr std::size_t least_piece_bytes = std::size_t{4} << 10;
constexpr std::size_t most_piece_bytes = std::size_t{1} << 20;

}  // namespace

held_stream::held_stream() {
    cookie_io_functions_t functions{};
    functions.write = &held_stream::take;
    stream_ = ::fopencookie(this, "w", functions);
}

held_stream::~held_stream() {
    // Closing flushes leftover bytes through take, so it must happen here, while pieces_ still
    // exists.
    if (stream_) std::fclose(stream_);
}

ssize_t held_stream::take(void* cookie, const char* bytes, std::size_t size) {
    if (!static_cast<held_stream*>(cookie)->append(bytes, size)) {
        errno = ENOMEM;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

bool held_stream::append(const char* bytes, std::size_t size) {
    while (size > 0) {
        if (pieces_.empty() || pieces_.back().used == pieces_.back().capacity) {
            // Capacities run 4 KiB, 8 KiB and so on up to 1 MiB: 10000 bytes appended at once to
            // an empty store fill the first piece and put 5904 in the second.
            const std::size_t capacity =
                pieces_.empty() ? least_piece_bytes : std::min(2 * pieces_.back().capacity, most_piece_bytes);
            // Called from inside the C library, which no exception may cross.
            try {
                pieces_.push_back({std::unique_ptr<char[]>(new char[capacity]), capacity, 0});
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        piece& last = pieces_.back();
        const std::size_t taken = std::min(size, last.capacity - last.used);
        std::memcpy(last.bytes.get() + last.used, bytes, taken);
        last.used += taken;
        bytes += taken;
        size -= taken;
    }
    return true;
}

int held_stream::pass_on(std::FILE* to) {
    if (!stream_) return ENOMEM;
    if (std::fflush(stream_) != 0) return errno != 0 ? errno : ENOMEM;
    for (const piece& held : pieces_) {
        // Cleared so that an older error is not returned for this write.
        errno = 0;
        if (std::fwrite(held.bytes.get(), 1, held.used, to) != held.used) return errno != 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace rawvane
