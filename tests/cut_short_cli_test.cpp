// Files that end before their raw data does are converted all the same, named,
// and make the run end with 2; whole files never are, whatever their byte
// order and however they are decoded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/camera_files.h"
#include "support/cli.h"

namespace rawvane {
namespace {

namespace fs = std::filesystem;
using testing::cli_launch;
using testing::run_rawvane;

using testing::environment;

// The plain way, the default, and the fast paths on several threads.
const environment ways[] = {testing::plain_way, {}, {{"RAWVANE_THREADS", "5"}, {"RAWVANE_HUFFMAN_TABLES", "1"}}};

testing::cli_result convert(const fs::path& path, const environment& way) {
    cli_launch launch;
    launch.environment = way;
    return run_rawvane({"-c", path.string()}, launch);
}

class WholeCameraFile : public ::testing::TestWithParam<std::string> {};

TEST_P(WholeCameraFile, ConvertsCleanlyInEitherByteOrder) {
    testing::temp_dir dir;
    testing::write_file(dir / "usual.raw", testing::generated_camera_file(GetParam()).bytes);
    testing::write_file(dir / "other.raw", testing::camera_file_in_other_byte_order(GetParam()));
    for (const environment& way : ways) {
        const auto usual = convert(dir / "usual.raw", way);
        const auto other = convert(dir / "other.raw", way);
        EXPECT_EQ(usual.status, 0) << usual.err;
        EXPECT_EQ(other.status, 0) << other.err;
        EXPECT_TRUE(usual.out == other.out) << "the byte order changed the picture";
        ASSERT_GT(usual.out.size(), 1000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, WholeCameraFile, ::testing::ValuesIn(testing::camera_file_names()),
                         [](const auto& test_case) { return test_case.param; });

// The Nikon files end with their raw data: a file cut short, by one byte or by
// most of its stream as a failing card leaves it, still gives its picture.
class CutNikonFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CutNikonFile, IsConvertedNamedAndFailsTheRun) {
    const auto& whole = testing::generated_camera_file(GetParam()).bytes;
    testing::temp_dir dir;
    testing::write_file(dir / "whole.nef", whole);
    for (std::size_t kept : {whole.size() - 1, whole.size() * 2 / 5}) {
        SCOPED_TRACE(kept);
        testing::write_file(dir / "cut.nef", {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept)});
        const auto result = run_rawvane({"cut.nef", "whole.nef"}, dir.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("\ncut.nef: the file ends before its raw data does; the missing part of the "
                                  "picture is filled in.\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(fs::file_size(dir / "cut.ppm"), fs::file_size(dir / "whole.ppm"));
        EXPECT_EQ(result.err.find("whole.nef: the file ends"), std::string::npos);
        // What stands in for the missing part is the same whichever way it is decoded.
        const auto plain = convert(dir / "cut.nef", testing::plain_way);
        EXPECT_EQ(plain.status, 2);
        EXPECT_TRUE(plain.out == testing::read_file(dir / "cut.ppm")) << "the plain way gives another picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CutNikonFile,
                         ::testing::Values("NikonD1", "NikonD1X", "NikonD1Uncompressed", "NikonD1XUncompressed"),
                         [](const auto& test_case) { return test_case.param; });

}  // namespace
}  // namespace rawvane
