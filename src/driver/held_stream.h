// What a file of a batch writes, held back in memory while other files' go
// out before it: its messages, and with -c its picture.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace rawvane {

class held_stream {
public:
    // `stream()` is null when the system could not make the stream (errno set).
    held_stream();
    ~held_stream();
    held_stream(const held_stream&) = delete;
    held_stream& operator=(const held_stream&) = delete;

    // What is written to it is held in memory until `pass_on`. A write that
    // finds no memory fails with ENOMEM.
    std::FILE* stream() const { return stream_; }
    // Writes everything held to `to`, in the order it was written, and returns
    // 0, or the error of the write that failed (EIO where the system gave
    // none). Once: a file's bytes are passed on when its turn comes, and later
    // ones go straight to where they belong.
    int pass_on(std::FILE* to);

private:
    // The bytes are held in pieces that stay where they are once written, so
    // that a large picture is never copied as it grows, nor takes much more
    // memory than its own size.
    struct piece {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    static ssize_t take(void* cookie, const char* bytes, std::size_t size);
    bool append(const char* bytes, std::size_t size);

    std::vector<piece> pieces_;
    std::FILE* stream_ = nullptr;
};

}  // namespace rawvane
