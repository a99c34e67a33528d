// Removing the byte after every 0xFF of a stream, in pieces on several threads,
// against a walk over the file a byte at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "decode/unstuffed_stream.h"
#include "support/saved_state.h"

namespace rawvane {
namespace {

// Each generated file is decoded twice: walk gives the expected data bytes and their file offsets,
// and unstuffed_stream must give the same for 1, 3 and 16 threads. Every thread count runs with a
// byte limit above the data and with one that cuts it to a third. The thread count travels through
// an environment variable, so it is set before each stream is built.
struct walked {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int64_t> positions;  // of each data byte in the file
};

walked walk(const std::vector<std::uint8_t>& file, std::size_t start) {
    walked out;
    // The byte after a 0xFF is stepped over whatever its value, so FF FF 10 gives FF and 10. A
    // start at or past the end gives nothing.
    for (std::size_t at = start; at < file.size(); at += file[at] == 0xFF ? 2 : 1) {
        out.bytes.push_back(file[at]);
        out.positions.push_back(static_cast<std::int64_t>(at));
    }
    return out;
}

std::vector<std::uint8_t> random_file(std::size_t size, unsigned ff_in_256, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> file(size);
    // The second draw can be 0xFF too, so ff_in_256 of 0 still leaves about one in 256.
    for (auto& byte : file) byte = random() % 256 < ff_in_256 ? 0xFF : static_cast<std::uint8_t>(random());
    return file;
}

struct file_case {
    std::string name;
    std::vector<std::uint8_t> file;
    std::size_t start;
};

std::vector<file_case> file_cases() {
    std::vector<file_case> cases;
    cases.push_back({"Random", random_file(3 << 19, 1, 1), 540});
    cases.push_back({"AThird0xFF", random_file(3 << 19, 85, 2), 7});
    // Runs of 0xFF of every length up to 40, over every place a piece may begin.
    std::vector<std::uint8_t> runs = random_file(3 << 19, 0, 3);
    // Lengths cycle from 1 to 40, and the loop condition keeps each fill inside the vector.
    for (std::size_t at = 0, length = 1; at + length < runs.size(); at += 997, length = length % 40 + 1)
        std::fill_n(runs.begin() + static_cast<std::ptrdiff_t>(at), length, std::uint8_t{0xFF});
    cases.push_back({"RunsOf0xFF", runs, 0});
    std::vector<std::uint8_t> all(1 << 20, 0xFF);
    // From offset 1 the data bytes lie at 1, 3, 5 and so on, so the last byte of the file is a
    // 0xFF with nothing after it.
    cases.push_back({"All0xFF", all, 1});
    auto ends_on_marker = random_file(1 << 20, 1, 4);
    ends_on_marker.back() = 0xFF;
    cases.push_back({"EndsOnA0xFFWithoutItsStuffing", ends_on_marker, 0});
    cases.push_back({"StartAtTheEnd", random_file(1000, 1, 5), 1000});
    cases.push_back({"StartPastTheEnd", random_file(1000, 1, 5), 5000});
    return cases;
}

TEST(UnstuffedStream, GivesTheDataBytesAndWhereEachLies) {
    testing::saved_environment_variable saved_threads{"RAWVANE_THREADS"};
    for (const auto& c : file_cases()) {
        const walked expected = walk(c.file, c.start);
        // Expected position past the last data byte: the file size, or the start where that is
        // larger, as 5000 for the 1000-byte file.
        const auto rest = static_cast<std::int64_t>(std::max(c.start, c.file.size()));
        for (const char* threads : {"1", "3", "16"}) {
            setenv("RAWVANE_THREADS", threads, 1);
            for (std::size_t most : {expected.bytes.size() + 10, expected.bytes.size() / 3}) {
                SCOPED_TRACE(c.name + ", threads " + threads + ", at most " + std::to_string(most));
                const unstuffed_stream stream(c.file, static_cast<std::int64_t>(c.start), most, 4);
                const std::size_t kept = std::min(most, expected.bytes.size());
                // Sizes must match first, because std::equal reads as many expected bytes as the
                // stream holds.
                ASSERT_EQ(stream.bytes().size(), kept);
                ASSERT_TRUE(std::equal(stream.bytes().begin(), stream.bytes().end(), expected.bytes.begin()));
                // Bytes all through, and the last ones, where the pieces meet the end.
                for (std::size_t i = 0; i < kept; i += (kept - i > 50 ? kept / 97 + 1 : 1))
                    ASSERT_EQ(stream.file_position(i), expected.positions[i]) << "data byte " << i;
                // A stream cut by the limit still has data after it in the file, so the end
                // position is expected only of a complete one.
                if (kept == expected.bytes.size()) {
                    EXPECT_EQ(stream.file_position(kept + 3), rest);
                }
            }
        }
    }
}

}  // namespace
}  // namespace rawvane
