// A file's messages held back while other files' messages go out before them.
#pragma once

#include <cstddef>
#include <cstdio>

namespace rawvane {

class held_messages {
public:
    // `stream()` is null when the system could not make the buffer (errno set).
    held_messages();
    ~held_messages();
    held_messages(const held_messages&) = delete;
    held_messages& operator=(const held_messages&) = delete;

    // What is written to it is held in memory until `pass_on`.
    std::FILE* stream() const { return stream_; }
    // Writes everything held to `to`, in the order it was written. Once: a
    // file's messages are passed on when its turn comes, and later ones go
    // straight to where they belong.
    void pass_on(std::FILE* to);

private:
    char* text_ = nullptr;
    std::size_t length_ = 0;
    std::FILE* stream_ = nullptr;
};

}  // namespace rawvane
