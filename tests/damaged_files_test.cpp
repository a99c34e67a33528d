// Damaged and truncated files of every camera and raw data form, and containers
// that loop or lie, through the whole program: each run must end promptly with
// either a complete picture or a message about the file, and an exit status
// that says which.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/camera_files.h"
#include "support/cli.h"
#include "support/damaged_containers.h"

namespace rawvane {
namespace {

namespace fs = std::filesystem;
using testing::camera_file;

// Generous enough for a full-size conversion under the sanitizers; a hang ends here.
constexpr unsigned time_limit_seconds = 60;

struct damage {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool cut;  // shorter than the file: something the conversion needs is missing
};

std::vector<damage> damaged_copies(const camera_file& file) {
    const std::size_t size = file.bytes.size();
    std::vector<damage> copies;
    // Header, signature, first directories, inside the data, the trailing directories, one short.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{13}, std::size_t{14},
                            std::size_t{20}, size / 4, size / 2, size * 3 / 4, size - 40, size - 1}) {
        copies.push_back({"cut" + std::to_string(cut), {file.bytes.begin(), file.bytes.begin() + cut}, true});
    }
    // Byte order, header length, signature, directory and sub-IFD fields, the
    // predictor block, the middle of the data, the heap's trailing directory.
    for (std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{5}, std::size_t{6}, std::size_t{30},
                           std::size_t{512 + 58}, std::size_t{512 + 82}, std::size_t{3490}, std::size_t{3497},
                           size / 2, size - 4, size - 12, size - 30}) {
        damage copy{"flip" + std::to_string(at), file.bytes, false};
        copy.bytes[at] ^= 0xff;
        copies.push_back(std::move(copy));
    }
    return copies;
}

bool reported(const std::string& err, const std::string& path) {
    for (const char* tail : {" has an unknown format.\n", ": ", " cannot be converted: "})
        if (err.find(path + tail) != std::string::npos) return true;
    return err.find("Sorry, the ") != std::string::npos || err.find("crw was compiled without") != std::string::npos;
}

std::uintmax_t ppm_size(int height, int width) {
    const int w = width - 8, h = height - 8;
    char header[64];
    int header_length = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", w, h);
    return static_cast<std::uintmax_t>(header_length) + 3ull * static_cast<std::uintmax_t>(w) * h;
}

testing::cli_result run_limited(const std::string& input, const fs::path& dir) {
    testing::cli_launch launch;
    launch.cwd = dir;
    launch.time_limit_seconds = time_limit_seconds;
    return testing::run_rawvane({input}, launch);
}

class DamagedCameraFile : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedCameraFile, EndsWithAPictureOrAMessage) {
    const camera_file& file = testing::generated_camera_file(GetParam());
    testing::temp_dir dir;
    for (const auto& copy : damaged_copies(file)) {
        const std::string input = copy.name + ".raw";
        testing::write_file(dir / input, copy.bytes);
        auto result = run_limited(input, dir.path());
        // The status tells the truth: 2 for every file that was reported, 0 for a clean conversion.
        const bool was_reported = reported(result.err, input);
        EXPECT_EQ(result.status, was_reported ? 2 : 0) << copy.name << "\n" << result.err;
        EXPECT_TRUE(was_reported || !copy.cut) << copy.name << " converted in silence";
        fs::path output = dir / (copy.name + ".ppm");
        if (fs::exists(output)) {
            // A picture that is written is always complete; a damaged header may name another camera.
            EXPECT_TRUE(fs::file_size(output) == ppm_size(file.height, file.width) ||
                        result.err.find("Loading ") != std::string::npos)
                << copy.name;
        } else {
            EXPECT_TRUE(reported(result.err, input)) << copy.name << "\n" << result.err;
        }
        fs::remove(output);
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".rawvane-", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(EveryCamera, DamagedCameraFile, ::testing::ValuesIn(testing::camera_file_names()),
                         [](const auto& test_case) { return test_case.param; });

class LoopingContainer : public ::testing::TestWithParam<testing::damaged_container> {};

TEST_P(LoopingContainer, IsReportedOrConvertedAndTheRunGoesOn) {
    testing::temp_dir dir;
    testing::write_file(dir / "loop.crw", GetParam().build());
    auto result = run_limited("loop.crw", dir.path());
    EXPECT_EQ(result.status, reported(result.err, "loop.crw") ? 2 : 0) << result.err;
    // Some still name a supported camera and convert; the rest are refused.
    EXPECT_TRUE(fs::exists(dir / "loop.ppm") || reported(result.err, "loop.crw")) << result.err;
}

std::vector<testing::damaged_container> every_damaged_container() {
    std::vector<testing::damaged_container> all(testing::damaged_ciff_heaps.begin(), testing::damaged_ciff_heaps.end());
    all.insert(all.end(), testing::damaged_tiff_chains.begin(), testing::damaged_tiff_chains.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(Containers, LoopingContainer, ::testing::ValuesIn(every_damaged_container()),
                         [](const auto& test_case) {
                             return std::string(test_case.index < testing::damaged_ciff_heaps.size() ? "ciff_" : "tiff_") +
                                    test_case.param.name;
                         });

}  // namespace
}  // namespace rawvane
