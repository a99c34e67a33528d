#include "common/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rawvane {

input_stream input_file;

namespace {

// No supported camera writes a file anywhere near this size; a larger input
// is refused rather than read into memory.
constexpr std::int64_t largest_input = std::int64_t{1} << 30;

bool read_all(int fd, std::vector<std::uint8_t>& out, std::int64_t expected) {
    out.resize(static_cast<std::size_t>(expected));
    std::size_t filled = 0;
    while (filled < out.size()) {
        ssize_t got = ::read(fd, out.data() + filled, out.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;  // the file shrank while we read it
        filled += static_cast<std::size_t>(got);
    }
    out.resize(filled);
    return true;
}

}  // namespace

bool input_stream::open(const char* path) {
    close();
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        // errno set by fstat
    } else if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
    } else if (info.st_size > largest_input) {
        errno = EFBIG;
    } else {
        ok = read_all(fd, storage_, info.st_size);
    }
    int saved = errno;
    ::close(fd);
    if (!ok) {
        storage_.clear();
        errno = saved;
        return false;
    }
    data_ = storage_;
    position_ = 0;
    open_ = true;
    return true;
}

void input_stream::open_memory(std::span<const std::uint8_t> bytes) {
    close();
    data_ = bytes;
    position_ = 0;
    open_ = true;
}

void input_stream::close() {
    storage_.clear();
    storage_.shrink_to_fit();
    data_ = {};
    position_ = 0;
    open_ = false;
}

std::size_t input_stream::read(void* destination, std::size_t count) {
    if (position_ < 0 || position_ >= size()) return 0;
    std::size_t available = static_cast<std::size_t>(size() - position_);
    std::size_t taken = std::min(count, available);
    std::memcpy(destination, data_.data() + position_, taken);
    position_ += static_cast<std::int64_t>(taken);
    return taken;
}

bool input_stream::seek(std::int64_t offset) {
    if (offset < 0) {
        errno = EINVAL;
        return false;
    }
    position_ = offset;
    return true;
}

}  // namespace rawvane
