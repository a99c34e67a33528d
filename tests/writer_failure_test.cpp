#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <tuple>

#include "common/status.h"
#include "output/writers.h"
#include "support/limited_stream.h"
#include "support/writer_picture.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using testing::write_to_memory;
using testing::writer_picture;

struct writer_case {
    const char* name;
    output_writer writer;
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
class WriterFailure : public testing::conversion_fixture_with_param<std::tuple<writer_case, failure_case>> {
protected:
    void SetUp() override { speed.threads = 4; }
};

// A write the stream refuses comes back from every writer the same way: an
// output failure with the system's error. The writer releases what it holds
// (the sanitizer build would see a leak or a double free), and the next
// picture is written as if nothing had happened.
TEST_P(WriterFailure, ComesBackAsAnOutputFailureAndRecovers) {
    const auto& [w, c] = GetParam();
    writer_picture picture(job, c.width, c.height);
    picture.fill(4660, 1000, 7);
    const std::size_t complete = write_to_memory(job, w.writer).size();
    const std::size_t room = c.room < 0 ? complete - static_cast<std::size_t>(-c.room) : static_cast<std::size_t>(c.room);

    testing::limited_stream stream(room);
    ASSERT_NE(stream.get(), nullptr);
    ::testing::internal::CaptureStderr();  // libpng says what went wrong itself
    const status written = w.writer(job, stream.get());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.code(), status_code::output_failed);
    EXPECT_EQ(written.system_error(), ENOSPC);
    EXPECT_EQ(written.outcome(), file_outcome::skipped);

    EXPECT_EQ(write_to_memory(job, w.writer).size(), complete);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterFailure,
    ::testing::Combine(::testing::Values(writer_case{"Ppm", write_ppm}, writer_case{"Psd", write_psd},
                                         writer_case{"Png", write_png}),
                       ::testing::Values(
                           // Nothing goes through, not even the header.
                           failure_case{"InTheHeader", 0, 4, 3},
                           // The first bytes go through; the rest of the header and the rows do not.
                           failure_case{"InTheRows", 41, 4, 3},
                           // Halfway through a picture of several chunks, while the threads
                           // convert the next one: they must be done before the writer lets
                           // go of the rows.
                           failure_case{"InALaterChunk", 1'200'000, 1000, 400},
                           // Only the last byte is missing.
                           failure_case{"InTheEnd", -1, 4, 3})),
    [](const auto& test_case) {
        return std::string(std::get<0>(test_case.param).name) + std::get<1>(test_case.param).name;
    });

}  // namespace
}  // namespace rawvane
