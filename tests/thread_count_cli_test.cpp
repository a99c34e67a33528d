// Whole conversions through the program with every speed-up switched off and
// with any number of threads: the output must not change by a single byte.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/camera_files.h"
#include "support/cli.h"

namespace rawvane {
namespace {

using testing::cli_launch;
using testing::run_rawvane;

using testing::environment;
using testing::plain_way;

const std::vector<std::string> thread_counts = {"1", "2", "7"};

// Runs the program on one file with the given environment and returns what it wrote to its output,
// which is where the picture is compared.
std::string converted(const std::string& path, const std::vector<std::string>& options, const environment& settings) {
    cli_launch launch;
    launch.environment = settings;
    std::vector<std::string> args = options;
    args.push_back("-c");
    args.push_back(path);
    const auto result = run_rawvane(args, launch);
    // Not an ASSERT, which cannot be used in a function that returns a value; after a failed run
    // the caller still gets whatever was written.
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

void expect_same_for_every_thread_count(const std::string& path, const std::vector<std::string>& options) {
    const std::string expected = converted(path, options, plain_way);
    // Two runs that both wrote nothing would compare equal, so a reference too small to be a
    // picture ends the check here.
    ASSERT_GT(expected.size(), 1000u);
    for (const auto& threads : thread_counts) {
        SCOPED_TRACE("RAWVANE_THREADS=" + threads);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both pictures in full on a
        // mismatch.
        EXPECT_TRUE(converted(path, options, {{"RAWVANE_THREADS", threads}}) == expected) << "output differs";
    }
}

class EveryThreadCount : public ::testing::TestWithParam<std::string> {
protected:
    std::string input_path() {
        const auto path = dir_ / (GetParam() + ".raw");
        testing::write_file(path, testing::generated_camera_file(GetParam()).bytes);
        return path.string();
    }

private:
    // A member, not a local of input_path(), because the path is used after that method returns.
    testing::temp_dir dir_;
};

TEST_P(EveryThreadCount, PpmIsTheSameAsThePlainRun) { expect_same_for_every_thread_count(input_path(), {}); }

// The camera name is used unchanged as the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cameras, EveryThreadCount, ::testing::ValuesIn(testing::camera_file_names()),
                         [](const auto& test_case) { return test_case.param; });

// The other outputs, for a three-colour and a four-colour camera: the 48-bit
// writers, black and white, and a gamma and brightness that move the white level.
struct output_case {
    // Kept apart from the camera because one camera can appear in several cases, as NikonD1H does,
    // while test names must be unique.
    const char* name;
    // Selects the generated file and also names it on disk.
    const char* camera;
    std::vector<std::string> options;
};

class EveryThreadCountOutput : public ::testing::TestWithParam<output_case> {
protected:
    testing::temp_dir dir_;
};

TEST_P(EveryThreadCountOutput, IsTheSameAsThePlainRun) {
    const auto& c = GetParam();
    const auto path = dir_ / (std::string(c.camera) + ".raw");
    testing::write_file(path, testing::generated_camera_file(c.camera).bytes);
    expect_same_for_every_thread_count(path.string(), c.options);
}

// An option and its value are separate strings, since each entry is passed on as one argument.
INSTANTIATE_TEST_SUITE_P(
    Outputs, EveryThreadCountOutput,
    ::testing::Values(output_case{"NikonPsd", "NikonD1H", {"-3"}}, output_case{"NikonPng", "NikonD1H", {"-4"}},
                      output_case{"CanonPsd", "PowerShotG1", {"-3"}}, output_case{"CanonPng", "PowerShotG1", {"-4"}},
                      output_case{"BlackAndWhite", "PowerShotS30", {"-bw"}},
                      output_case{"GammaAndBrightness", "PowerShotPro90", {"-g", "0.45", "-b", "1.7"}},
                      output_case{"NoInterpolation", "PowerShotA50", {"-s", "-1"}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
