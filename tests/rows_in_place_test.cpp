// The PPM writer's rows written at their place in a regular file by the threads
// that converted them, against the plain twin, every row handed on in order by
// one thread: the same bytes, the stream left after the picture as writing in
// order leaves it, never on standard output, and a failed write reported as
// such and stopping the bands.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/conversion.h"
#include "output/rows_in_place.h"
#include "output/writers.h"
#include "support/cli.h"
#include "support/conversion_fixture.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using RowsInPlace = testing::conversion_fixture;

constexpr int width = 301;
constexpr int height = 203;

void paint(testing::writer_picture& picture) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.set(x, y, static_cast<std::uint16_t>(x * 190 + y), static_cast<std::uint16_t>(y * 280 + x),
                        static_cast<std::uint16_t>((x * y) % 50000));
    }
}

// The picture as one thread writes it in order, into a stream that is no file.
std::string written_in_order(const conversion& job) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&bytes, &size);
    EXPECT_NE(memory, nullptr);
    ppm_counts counts;
    EXPECT_TRUE(write_ppm_counting(job, memory, counts).is_ok());
    std::fclose(memory);
    EXPECT_EQ(counts.bands_in_place, 0) << "a stream that is no file takes the rows in order";
    std::string picture(bytes, size);
    std::free(bytes);
    return picture;
}

struct destination_case {
    const char* name;
    int threads;
    const char* mode;
    bool in_place;
};

TEST_F(RowsInPlace, GiveTheBytesOfRowsWrittenInOrderAndLeaveTheStreamAfterThePicture) {
    testing::writer_picture picture(job, width, height);
    paint(picture);
    speed.threads = 4;
    const std::string in_order = written_in_order(job);
    const destination_case cases[] = {
        {"a file, four threads", 4, "w+", true},
        {"a file, two threads", 2, "w+", true},
        {"a file, one thread", 1, "w+", false},
        {"a file opened for appending", 4, "a+", false},
    };
    for (const destination_case& c : cases) {
        SCOPED_TRACE(c.name);
        speed.threads = c.threads;
        testing::temp_dir dir;
        const auto path = dir / "out.ppm";
        std::FILE* out = std::fopen(path.c_str(), c.mode);
        ASSERT_NE(out, nullptr);
        // Text before the picture, and after it, where the stream was left.
        std::fputs("before\n", out);
        ppm_counts counts;
        EXPECT_TRUE(write_ppm_counting(job, out, counts).is_ok());
        std::fputs("after\n", out);
        ASSERT_EQ(std::fclose(out), 0);
        EXPECT_EQ(testing::read_file(path), "before\n" + in_order + "after\n");
        if (c.in_place)
            EXPECT_GE(counts.bands_in_place, 2);
        else
            EXPECT_EQ(counts.bands_in_place, 0);
    }
}

// Standard output keeps its rows in order also where it is a regular file:
// there what went out before a failed write stays as it went.
TEST(RowsInPlaceOnStandardOutput, AreNotTakenEvenIntoAFile) {
    testing::temp_dir dir;
    const auto path = dir / "standard-output";
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::dup2(file, STDOUT_FILENO), STDOUT_FILENO);
    const bool in_place = takes_rows_in_place(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_FALSE(in_place);
}

// Every write refused (the file is open for reading only): the system's error
// comes back as an output failure, and the bands stop converting.
TEST_F(RowsInPlace, AFailedWriteIsAnOutputFailureAndStopsTheBands) {
    constexpr int tall = 1000;
    constexpr int wide = 2000;
    testing::writer_picture picture(job, wide, tall);
    speed.threads = 4;
    testing::temp_dir dir;
    const auto path = dir / "read-only.ppm";
    testing::write_file(path, {'P', '6'});
    std::FILE* out = std::fopen(path.c_str(), "r");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(takes_rows_in_place(out));
    std::atomic<int> converted{0};
    int bands = -1;
    const status written = convert_rows_in_place(
        job, std::size_t{3} * wide, "ppm calloc failed", [&](int, std::uint8_t*) { ++converted; }, out, bands);
    std::fclose(out);
    EXPECT_EQ(written.code(), status_code::output_failed);
    EXPECT_EQ(written.system_error(), EBADF);
    EXPECT_LT(converted.load(), tall / 2);
}

}  // namespace
}  // namespace rawvane
