/*
 * Puts an input's bytes behind one span, data_, and serves block reads from it at a movable
 * position. Opening a path prefers a watched mapping and falls back to a copy in storage_;
 * open_memory borrows the caller's bytes instead. Both ways in close the stream first, so at most
 * one of the mapping and the copy backs the span.
 */
#include "common/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/mapping_watch.h"

namespace rawvane {

namespace {

bool read_all(int fd, std::vector<std::uint8_t>& out, std::int64_t expected) {
    try {
        out.resize(static_cast<std::size_t>(expected));
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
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
    // Drops the zeroed tail when the file ended early: with 100 bytes expected and 60 read, 60
    // remain. Bytes added beyond the expected size are never read.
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
    } else if (info.st_size > 0 && map(fd, static_cast<std::size_t>(info.st_size))) {
        ok = true;
    } else {
        // An empty file also comes here, since mmap refuses a length of 0; it opens as a stream of
        // no bytes.
        ok = read_all(fd, storage_, info.st_size);
        if (ok) data_ = storage_;
    }
    // Closing the descriptor may overwrite errno, which callers read after a failure.
    int saved = errno;
    ::close(fd);
    if (!ok) {
        storage_.clear();
        errno = saved;
        return false;
    }
    position_ = 0;
    return true;
}

// Mapping costs no copy and no memory beyond the page cache, whatever the file's size.
bool input_stream::map(int fd, std::size_t length) {
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) return false;
    // A mapping nothing watches would end the run where a read fails: the file is read instead.
    watch_ = watch_mapping(address, length);
    if (watch_ < 0) {
        ::munmap(address, length);
        return false;
    }
    mapping_ = address;
    mapping_length_ = length;
    data_ = {static_cast<const std::uint8_t*>(address), length};
    return true;
}

void input_stream::open_memory(std::span<const std::uint8_t> bytes) {
    close();
    data_ = bytes;
    position_ = 0;
}

void input_stream::close() {
    // The watch ends before the unmapping, because the addresses may be reused and a fault there
    // would then be taken for this file's.
    stop_watching(watch_);
    // With -1 here, a second close cannot stop a watch that another stream has since taken.
    watch_ = -1;
    if (mapping_) ::munmap(mapping_, mapping_length_);
    mapping_ = nullptr;
    mapping_length_ = 0;
    storage_.clear();
    storage_.shrink_to_fit();
    data_ = {};
    position_ = 0;
}

// Ask before close, which forgets the watch; without a mapping the answer is false.
bool input_stream::read_failed() const { return mapping_read_failed(watch_); }

std::size_t input_stream::read(void* destination, std::size_t count) {
    // A seek may have gone past the end, where the subtraction below would turn negative and wrap
    // to a huge count. At position 8 of 10, a request for 5 copies 2.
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
