// A batch holds each file's messages, and with -c its picture, in memory until
// the file's turn: what comes out must be every byte written, in order, however
// the writes fell on the pieces that hold them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/held_stream.h"

namespace rawvane {
namespace {

// Writes `writes` pieces of the given sizes, of bytes that differ from their
// neighbours, and returns what was written.
std::string write_pieces(std::FILE* stream, const std::vector<std::size_t>& writes) {
    std::string written;
    for (std::size_t size : writes) {
        std::string bytes(size, '\0');
        for (char& byte : bytes) byte = static_cast<char>(written.size() * 7 + (&byte - bytes.data()) * 13);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
        written += bytes;
    }
    return written;
}

std::string passed_on(held_stream& held) {
    std::FILE* to = std::tmpfile();
    EXPECT_EQ(held.pass_on(to), 0);
    std::string read(static_cast<std::size_t>(std::ftell(to)), '\0');
    std::rewind(to);
    EXPECT_EQ(std::fread(read.data(), 1, read.size(), to), read.size());
    std::fclose(to);
    return read;
}

TEST(HeldStream, PassesOnEveryByteInOrder) {
    struct writes_case {
        const char* name;
        std::vector<std::size_t> writes;
    };
    const writes_case cases[] = {
        {"nothing", {}},
        {"a message", {40}},
        {"rows across the first pieces", std::vector<std::size_t>(300, 9024)},
        {"a write larger than the largest piece", {3, 5u << 20, 1}},
        {"a picture in one write, then a byte", {(3u << 20) + 17, 1}},
    };
    for (const writes_case& c : cases) {
        held_stream held;
        ASSERT_NE(held.stream(), nullptr);
        const std::string written = write_pieces(held.stream(), c.writes);
        EXPECT_TRUE(passed_on(held) == written) << c.name;
    }
}

TEST(HeldStream, RefusedPassingOnGivesTheSystemsError) {
    held_stream held;
    write_pieces(held.stream(), {100000});
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(held.pass_on(full), ENOSPC);
    std::fclose(full);
}

}  // namespace
}  // namespace rawvane
