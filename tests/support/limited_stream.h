// An output stream that takes a given number of bytes and then refuses every write.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/types.h>

namespace rawvane::testing {

// A write that crosses the limit fails with ENOSPC, as on a full disk.
class limited_stream {
public:
    explicit limited_stream(std::size_t room);
    ~limited_stream();
    limited_stream(const limited_stream&) = delete;
    limited_stream& operator=(const limited_stream&) = delete;
    std::FILE* get() const { return stream_; }

private:
    static ssize_t write(void* cookie, const char* bytes, std::size_t size);

    std::size_t room_;
    char buffer_[1];
    std::FILE* stream_ = nullptr;
};

}  // namespace rawvane::testing
