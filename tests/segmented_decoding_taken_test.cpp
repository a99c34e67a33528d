// The compressed streams of whole generated camera files decoded in segments
// where several threads are asked for: the pixels are those of one decoder
// either way, so only the counts show that the segments were decoded at all,
// that each met the one before and that the picture was put together from all
// of them.
#include <gtest/gtest.h>

#include <string>

#include "common/conversion.h"
#include "driver/pipeline.h"
#include "identify/identify.h"
#include "support/camera_files.h"

namespace rawvane {
namespace {

// The counts of one generated file's load on `threads` threads.
decoding_counts load_counts(const std::string& name, int threads) {
    const conversion_options options;
    speed_settings speed = speed_settings::from_environment();
    speed.threads = threads;
    speed.huffman_tables = true;
    conversion job(options, speed);
    job.input.open_memory(testing::generated_camera_file(name).bytes);
    EXPECT_TRUE(identify_input(job).is_ok()) << name;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(load_image(job, name.c_str()).is_ok()) << name;
    ::testing::internal::GetCapturedStderr();
    return job.decoding;
}

// Every file whose stream is decoded in segments: each compressed Canon form and
// each compressed Nikon one.
const char* const segmented_files[] = {"PowerShotPro90", "PowerShotG1", "PowerShotS30", "PowerShotG2",
                                       "PowerShotS40",   "EOSD30",      "EOSD60",       "NikonD1",
                                       "NikonD1H",       "NikonD1X"};

class SegmentedDecodingTaken : public ::testing::TestWithParam<const char*> {};

TEST_P(SegmentedDecodingTaken, OnFourThreadsEverySegmentMetAndGaveAPiece) {
    const decoding_counts counts = load_counts(GetParam(), 4);
    EXPECT_GT(counts.segments, 1);
    EXPECT_EQ(counts.meetings, counts.segments - 1);
    EXPECT_EQ(counts.pieces, counts.segments);
}

TEST_P(SegmentedDecodingTaken, OnOneThreadOneDecoderReadsItAll) {
    const decoding_counts counts = load_counts(GetParam(), 1);
    EXPECT_EQ(counts.segments, 1);
    EXPECT_EQ(counts.pieces, 1);
    EXPECT_EQ(counts.meetings, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, SegmentedDecodingTaken, ::testing::ValuesIn(segmented_files),
                         [](const auto& test_case) { return std::string(test_case.param); });

// The Nikon streams are not stuffed, so the hot-loop reader of one decoder
// takes every refill in a word but for the few within a word of the stream's end.
TEST(WordRefillsOfTheNikonLoader, AllButAtTheEnd) {
    for (const char* name : {"NikonD1", "NikonD1X", "NikonD1Uncompressed", "NikonD1XUncompressed"}) {
        SCOPED_TRACE(name);
        EXPECT_LE(load_counts(name, 1).bytewise_refills, 4);
    }
}

}  // namespace
}  // namespace rawvane
