// The loaders that store their rows in bands at once, each band interpolated as
// soon as it is stored, where several threads are asked for: the pixels are
// those of the plain loaders either way, so only the counts show that the bands
// were stored at all, that every one of them was interpolated there and then,
// and that no pass over the whole image followed.
#include <gtest/gtest.h>

#include <string>

#include "common/conversion.h"
#include "driver/pipeline.h"
#include "identify/identify.h"
#include "support/camera_files.h"

namespace rawvane {
namespace {

// The counts of one generated file loaded and prepared as a conversion does, on `threads` threads.
storing_counts storing_of(const std::string& name, int threads) {
    const conversion_options options;
    speed_settings speed = speed_settings::from_environment();
    speed.threads = threads;
    conversion job(options, speed);
    job.input.open_memory(testing::generated_camera_file(name).bytes);
    EXPECT_TRUE(identify_input(job).is_ok()) << name;
    ::testing::internal::CaptureStderr();
    status loaded;
    EXPECT_TRUE(make_picture(job, name.c_str(), {}, loaded).is_ok()) << name;
    ::testing::internal::GetCapturedStderr();
    return job.storing;
}

// Every file whose rows are stored in bands: the Canon row records, whose black
// level is added up before any row is stored, and the Nikon files of either form.
const char* const banded_files[] = {"PowerShot600",         "PowerShotA5",         "PowerShotA50",
                                    "PowerShotPro70",       "NikonD1Uncompressed", "NikonD1HUncompressed",
                                    "NikonD1XUncompressed", "NikonD1",             "NikonD1H",
                                    "NikonD1X"};

class BandedStoringTaken : public ::testing::TestWithParam<const char*> {};

TEST_P(BandedStoringTaken, OnFourThreadsEveryBandIsInterpolatedAsItIsStored) {
    const storing_counts counts = storing_of(GetParam(), 4);
    EXPECT_GT(counts.bands_stored, 1);
    EXPECT_EQ(counts.bands_followed, counts.bands_stored);
    EXPECT_EQ(counts.interpolated_afterwards, 0);
}

TEST_P(BandedStoringTaken, OnOneThreadRowsAreStoredInTurnAndInterpolatedAfterwards) {
    const storing_counts counts = storing_of(GetParam(), 1);
    EXPECT_EQ(counts.bands_stored, 0);
    EXPECT_EQ(counts.bands_followed, 0);
    EXPECT_EQ(counts.interpolated_afterwards, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, BandedStoringTaken, ::testing::ValuesIn(banded_files),
                         [](const auto& test_case) { return std::string(test_case.param); });

}  // namespace
}  // namespace rawvane
