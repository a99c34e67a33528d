// The exit status of a run tells the truth about its files: 0 when every file
// was converted from whole data (or there was none), 1 for an early end, 2 when
// the list was worked through but some file was not converted, or was
// converted from data that ended too soon. Each case checks the files left too.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/ciff_writer.h"
#include "support/cli.h"
#include "support/compressed_canon_files.h"
#include "support/uncompressed_canon_files.h"

// The address sanitizer reserves far more address space than a limit leaves,
// and its leak check at the end needs a thread beyond a limit on them.
#if defined(__SANITIZE_ADDRESS__)
#define RAWVANE_SYSTEM_LIMITS_HOLD 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAWVANE_SYSTEM_LIMITS_HOLD 0
#endif
#endif
#ifndef RAWVANE_SYSTEM_LIMITS_HOLD
#define RAWVANE_SYSTEM_LIMITS_HOLD 1
#endif

namespace rawvane {
namespace {

namespace fs = std::filesystem;
using testing::cli_launch;

using bytes = std::vector<std::uint8_t>;

const bytes& good_canon() {
    static const bytes file = testing::make_uncompressed_canon_file(testing::powershot_600, 40);
    return file;
}
const bytes& good_nikon() { return testing::generated_camera_file("NikonD1").bytes; }

struct status_case {
    const char* name;
    std::function<void(const fs::path& dir, cli_launch& launch)> prepare;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> written;  // outputs there afterwards
    std::vector<std::string> absent;   // names that must not be there
};

void put(const fs::path& path, const bytes& content) { testing::write_file(path, content); }

std::vector<std::string> sixteen_names(const std::string& extension) {
    std::vector<std::string> names;
    for (char letter = 'a'; letter < 'a' + 16; ++letter) names.push_back(letter + extension);
    return names;
}

// Good files beside the one in question, so that a 2 is seen to come from it alone.
void good_pair(const fs::path& dir) {
    put(dir / "a.crw", good_canon());
    put(dir / "b.nef", good_nikon());
}

const status_case cases[] = {
    // 0
    {"every_file_converted", [](const fs::path& dir, cli_launch&) { good_pair(dir); }, {"a.crw", "b.nef"}, 0,
     {"a.ppm", "b.ppm"}, {}},
    {"every_file_to_standard_output", [](const fs::path& dir, cli_launch&) { good_pair(dir); },
     {"-c", "-4", "a.crw", "b.nef"}, 0, {}, {"a.png", "b.png"}},
    {"no_file_argument", [](const fs::path&, cli_launch&) {}, {"-3", "--"}, 0, {}, {}},
    // 1
    {"usage_text", [](const fs::path&, cli_launch&) {}, {}, 1, {}, {}},
    {"unknown_option", [](const fs::path& dir, cli_launch&) { good_pair(dir); }, {"-x", "a.crw"}, 1, {}, {"a.ppm"}},
    {"option_without_its_value", [](const fs::path& dir, cli_launch&) { good_pair(dir); }, {"-c", "-g"}, 1, {}, {}},
    {"black_and_white_with_png", [](const fs::path& dir, cli_launch&) { good_pair(dir); }, {"-bw", "-4", "a.crw"},
     1, {}, {"a.png"}},
    {"failed_allocation",
     [](const fs::path& dir, cli_launch& launch) {
         put(dir / "big.nef", testing::generated_camera_file("NikonD1X").bytes);
         put(dir / "a.crw", good_canon());
         launch.address_space_limit = 32l << 20;  // far less than the D1X picture needs
     },
     {"big.nef", "a.crw"}, 1, {}, {"big.ppm", "a.ppm"}},
    // More threads than the address space has room for: the run takes fewer
    // and converts every file, where the task library would end it for want of one.
    {"threads_beyond_the_address_space",
     [](const fs::path& dir, cli_launch& launch) {
         for (const std::string& name : sixteen_names(".crw")) put(dir / name, good_canon());
         launch.address_space_limit = 48l << 20;
         launch.environment = {{"RAWVANE_THREADS", "16"}};
     },
     sixteen_names(".crw"), 0, sixteen_names(".ppm"), {}},
    // More threads than the user may have: the same, with room for two besides
    // the run's own, and for none where the user has other processes.
    {"threads_beyond_the_process_limit",
     [](const fs::path& dir, cli_launch& launch) {
         for (const std::string& name : sixteen_names(".crw")) put(dir / name, good_canon());
         fs::permissions(dir, fs::perms::all);  // the run's user may not be the directory's
         launch.process_limit = 3;
         launch.environment = {{"RAWVANE_THREADS", "16"}};
     },
     sixteen_names(".crw"), 0, sixteen_names(".ppm"), {}},
    // 2
    {"cannot_be_opened", [](const fs::path& dir, cli_launch&) { good_pair(dir); },
     {"a.crw", "missing.crw", "b.nef"}, 2, {"a.ppm", "b.ppm"}, {"missing.ppm"}},
    {"not_a_regular_file", [](const fs::path& dir, cli_launch&) { good_pair(dir), fs::create_directory(dir / "d.crw"); },
     {"d.crw", "a.crw"}, 2, {"a.ppm"}, {}},
    {"unknown_format", [](const fs::path& dir, cli_launch&) { good_pair(dir), put(dir / "t.crw", {'h', 'i', '\n'}); },
     {"a.crw", "t.crw"}, 2, {"a.ppm"}, {"t.ppm"}},
    {"unsupported_camera",
     [](const fs::path& dir, cli_launch&) {
         good_pair(dir);
         put(dir / "s45.crw", testing::canon_file("Canon PowerShot S45", bytes(2048), {}));
     },
     {"s45.crw", "a.crw"}, 2, {"a.ppm"}, {"s45.ppm"}},
    {"cannot_be_converted",
     [](const fs::path& dir, cli_launch&) {
         good_pair(dir);
         const auto& g1 = testing::powershot_g1;
         testing::canon_file_options no_sensor_size;
         no_sensor_size.decoder_table = 0;
         put(dir / "g1.crw",
             testing::canon_file(g1.model, testing::compressed_raw(g1, testing::compressed_scene(g1, 40), {}),
                                 no_sensor_size));
     },
     {"g1.crw", "a.crw"}, 2, {"a.ppm"}, {"g1.ppm"}},
    {"output_name_refused",
     [](const fs::path& dir, cli_launch&) { good_pair(dir); },
     {"-o", "." + std::string(4092, '/'), "a.crw", "b.nef"}, 2, {}, {"a.ppm", "b.ppm"}},
    {"output_would_overwrite_the_input",
     [](const fs::path& dir, cli_launch&) { good_pair(dir), put(dir / "shot.ppm", good_canon()); },
     {"shot.ppm", "a.crw"}, 2, {"a.ppm"}, {}},
    {"output_not_created",
     [](const fs::path& dir, cli_launch&) { good_pair(dir), fs::create_directory(dir / "a.ppm"); },
     {"a.crw", "b.nef"}, 2, {"b.ppm"}, {}},
    {"output_not_written",
     [](const fs::path& dir, cli_launch& launch) {
         good_pair(dir);
         launch.file_size_limit = 100000;
     },
     {"a.crw"}, 2, {}, {"a.ppm"}},
    {"standard_output_not_flushed",
     [](const fs::path& dir, cli_launch& launch) {
         good_pair(dir);
         launch.stdout_path = "/dev/full";
     },
     {"-c", "a.crw"}, 2, {}, {"a.ppm"}},
    {"converted_from_data_cut_short",
     [](const fs::path& dir, cli_launch&) {
         good_pair(dir);
         put(dir / "cut.nef", {good_nikon().begin(), good_nikon().end() - 1});
     },
     {"a.crw", "cut.nef"}, 2, {"a.ppm", "cut.ppm"}, {}},
    {"output_already_written_in_the_run",
     [](const fs::path& dir, cli_launch&) {
         good_pair(dir);
         put(dir / "a.nef", good_nikon());
     },
     {"a.crw", "a.nef", "b.nef"}, 2, {"a.ppm", "b.ppm"}, {}},
};

class ExitStatus : public ::testing::TestWithParam<status_case> {};

TEST_P(ExitStatus, TellsWhatBecameOfTheFiles) {
    const status_case& c = GetParam();
    const std::string case_name = c.name;
    const bool under_a_system_limit = case_name == "failed_allocation" ||
                                      case_name == "threads_beyond_the_address_space" ||
                                      case_name == "threads_beyond_the_process_limit";
    if (under_a_system_limit && !RAWVANE_SYSTEM_LIMITS_HOLD) GTEST_SKIP();
    testing::temp_dir dir;
    cli_launch launch;
    launch.cwd = dir.path();
    c.prepare(dir.path(), launch);
    const auto result = testing::run_rawvane(c.args, launch);
    EXPECT_EQ(result.status, c.status) << result.err;
    for (const auto& name : c.written) EXPECT_GT(fs::file_size(dir / name), 1000u) << name;
    for (const auto& name : c.absent) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".rawvane-", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Runs, ExitStatus, ::testing::ValuesIn(cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
