#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/failure.h"
#include "output/writers.h"
#include "support/cli.h"
#include "support/saved_state.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using testing::write_to_memory;
using testing::writer_picture;

std::uint32_t big_endian_u32(const std::vector<std::uint8_t>& file, std::size_t at) {
    return static_cast<std::uint32_t>(file[at]) << 24 | static_cast<std::uint32_t>(file[at + 1]) << 16 |
           static_cast<std::uint32_t>(file[at + 2]) << 8 | file[at + 3];
}

testing::command_result pngcheck(const std::vector<std::uint8_t>& file) {
    testing::temp_dir dir;
    const auto path = (dir / "picture.png").string();
    testing::write_file(path, file);
    return testing::run_command("pngcheck '" + path + "'");
}

TEST(PngFile, FullSizeHeaderPassesPngcheck) {
    writer_picture picture(1544, 1016);
    picture.fill(4660, 1000, 65535);
    const auto file = write_to_memory(write_png);
    ASSERT_GE(file.size(), 33u);
    // The signature, then IHDR with its 13 bytes of fields.
    const std::vector<std::uint8_t> start = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 16), start);
    EXPECT_EQ(big_endian_u32(file, 16), 1544u);
    EXPECT_EQ(big_endian_u32(file, 20), 1016u);
    // Bit depth 16, RGB, default compression and filter methods, not interlaced.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 24, file.begin() + 29),
              (std::vector<std::uint8_t>{16, 2, 0, 0, 0}));
    const auto check = pngcheck(file);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("(1544x1016, 48-bit RGB, non-interlaced"), std::string::npos) << check.out;
}

// A stream that takes `room` bytes and then fails every write, so that the
// failure comes from inside libpng at a chosen point of the file.
class limited_stream {
public:
    explicit limited_stream(std::size_t room) : room_(room) {
        stream_ = ::fopencookie(this, "wb", {nullptr, &limited_stream::write, nullptr, nullptr});
        // A one-byte buffer: every write that crosses the limit comes back short,
        // as libpng makes it. (Unbuffered, the C library reports some failed
        // writes as complete.)
        if (stream_) std::setvbuf(stream_, buffer_, _IOFBF, sizeof buffer_);
    }
    ~limited_stream() {
        if (stream_) std::fclose(stream_);
    }
    limited_stream(const limited_stream&) = delete;
    limited_stream& operator=(const limited_stream&) = delete;
    std::FILE* get() const { return stream_; }

private:
    static ssize_t write(void* cookie, const char*, size_t size) {
        auto* self = static_cast<limited_stream*>(cookie);
        if (size > self->room_) {
            self->room_ = 0;
            errno = ENOSPC;
            return -1;
        }
        self->room_ -= size;
        return static_cast<ssize_t>(size);
    }

    std::size_t room_;
    char buffer_[1];
    std::FILE* stream_ = nullptr;
};

struct failure_case {
    const char* name;
    // Bytes the stream takes, counted back from the end of the complete file when negative.
    long room;
    int width;
    int height;
};

// Several threads, so that a failure in the rows of a picture of several chunks
// comes while the next chunk is being converted.
class PngFailure : public ::testing::TestWithParam<failure_case> {
protected:
    void SetUp() override { setenv("RAWVANE_THREADS", "4", 1); }

    testing::saved_environment_variable saved_threads_{"RAWVANE_THREADS"};
};

// A failed write inside libpng comes back to the writer, which releases what
// it holds (the sanitizer build would see a leak or a double free), marks the
// output failed and returns; the next picture is written as if nothing happened.
TEST_P(PngFailure, MarksTheOutputFailedAndRecovers) {
    const auto& c = GetParam();
    writer_picture picture(c.width, c.height);
    picture.fill(4660, 1000, 7);
    const std::size_t complete = write_to_memory(write_png).size();
    const std::size_t room =
        c.room < 0 ? complete - static_cast<std::size_t>(-c.room) : static_cast<std::size_t>(c.room);

    limited_stream stream(room);
    ASSERT_NE(stream.get(), nullptr);
    clear_output_failed();
    ::testing::internal::CaptureStderr();
    write_png(stream.get());
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(output_failed());
    EXPECT_NE(messages.find("libpng error"), std::string::npos) << messages;

    clear_output_failed();
    const auto decoded = testing::read_png(write_to_memory(write_png));
    EXPECT_FALSE(output_failed());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->at(3, 2), (std::array<std::uint16_t, 3>{4660, 1000, 7}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngFailure,
    ::testing::Values(
        // The signature, written by png_write_info before the row buffer exists.
        failure_case{"InTheHeader", 0, 4, 3},
        // Signature, IHDR and the IDAT chunk's length and type go through; its data does not.
        failure_case{"InTheRows", 8 + 25 + 8, 4, 3},
        // Halfway through a picture of seven chunks: libpng gives up inside a row
        // while the threads convert the next chunk, and they must be done before
        // the writer lets go of the rows.
        failure_case{"InALaterChunk", 1'200'000, 1000, 400},
        // Only the closing chunk's checksum is missing: the row buffer is already released.
        failure_case{"InTheEnd", -1, 4, 3}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
