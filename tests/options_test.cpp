#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "driver/options.h"
#include "driver/output_name.h"
#include "support/cli.h"

namespace rawvane {
namespace {

using testing::run_rawvane;

const char* const expected_usage =
    "\n"
    "Rawvane v2.95 (FreeBSD/Tellmark v1.03)\n"
    "Written by the Rawvane developers\n"
    "\n"
    "Usage:  " RAWVANE_BINARY " [options] file1.crw file2.crw ...\n"
    "\n"
    "Valid options:\n"
    "-c        Write to standard output\n"
    "-s <num>  -1 = raw ccd matrix, 0 (default) = primary interpolate\n"
    "-g <num>  Set gamma value (0.800 by default, only for 24-bit output)\n"
    "-b <num>  Set brightness  (1.000 by default)\n"
    "-r <num>  Set red  scaling (daylight = 1.0)\n"
    "-l <num>  Set blue scaling (daylight = 1.0)\n"
    "-B 0      Disable thermal noise compensation\n"
    "-L <num>  Set low-light adjustment (default 16, 0 disables)\n"
    "-bw\t Convert to black-and-white (PPM output only)\n"
    "-2        Write 24-bit PPM (default)\n"
    "-3        Write 48-bit PSD (Adobe Photoshop)\n"
    "-4        Write 48-bit PNG\n"
    "\n";

TEST(Usage, NoArgumentPrintsUsageAndFails) {
    auto result = run_rawvane({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, expected_usage);
    EXPECT_EQ(result.out, "");
}

struct early_exit_case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
};

class EarlyExit : public ::testing::TestWithParam<early_exit_case> {};

TEST_P(EarlyExit, ReportsAndTouchesNoFile) {
    const auto& c = GetParam();
    testing::temp_dir dir;
    auto result = run_rawvane(c.args, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Options, EarlyExit,
    ::testing::Values(
        early_exit_case{"unknown", {"-x", "shot.crw"}, 1, "Unknown option \"-x\"\n"},
        early_exit_case{"lone_dash", {"-", "shot.crw"}, 1, "Unknown option \"-\"\n"},
        early_exit_case{"short_indoor", {"-in", "shot.crw"}, 1, "Unknown option \"-in\"\n"},
        early_exit_case{"unknown_after_good", {"-c", "-3", "-z"}, 1, "Unknown option \"-z\"\n"},
        early_exit_case{"bw_then_psd", {"-bw", "-3", "shot.crw"}, 1,
                        "Black and white not supported for this output format\n"},
        early_exit_case{"bw_between", {"-2", "-bw", "-4", "shot.crw"}, 1,
                        "Black and white not supported for this output format\n"},
        early_exit_case{"value_missing", {"-c", "-g"}, 1, "Option \"-g\" needs a value\n"},
        early_exit_case{"value_is_file", {"-B0", "shot.crw"}, 0, ""},
        early_exit_case{"only_options", {"-c", "-3"}, 0, ""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Options, MissingInputIsReportedAndRunGoesOn) {
    testing::temp_dir dir;
    auto result = run_rawvane({"missing.crw", "-c"}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "missing.crw: No such file or directory\n-c: No such file or directory\n");
}

TEST(OptionValues, IntegerLeadingPartSaturates) {
    EXPECT_EQ(parse_int_value("12abc"), 12);
    EXPECT_EQ(parse_int_value("  -7"), -7);
    EXPECT_EQ(parse_int_value("+3"), 3);
    EXPECT_EQ(parse_int_value("x1"), 0);
    EXPECT_EQ(parse_int_value("0x10"), 0);
    EXPECT_EQ(parse_int_value("4294967296"), INT32_MAX);
    EXPECT_EQ(parse_int_value("-99999999999999999999"), INT32_MIN);
}

TEST(OptionValues, DoubleReadsDecimalFormOnly) {
    EXPECT_EQ(parse_double_value("1.5x"), 1.5);
    EXPECT_EQ(parse_double_value(" -.25"), -0.25);
    EXPECT_EQ(parse_double_value("2e3"), 2000.0);
    EXPECT_EQ(parse_double_value("2e"), 2.0);
    EXPECT_EQ(parse_double_value("2e+"), 2.0);
    EXPECT_EQ(parse_double_value("0x10"), 0.0);
    EXPECT_EQ(parse_double_value("inf"), 0.0);
    EXPECT_EQ(parse_double_value("nan"), 0.0);
    EXPECT_EQ(parse_double_value("."), 0.0);
    EXPECT_EQ(parse_double_value("-"), 0.0);
}

struct name_case {
    const char* input;
    const char* expected;
};

class OutputName : public ::testing::TestWithParam<name_case> {};

TEST_P(OutputName, ReplacesExtensionOfLastComponent) {
    ASSERT_TRUE(make_output_name(GetParam().input, ".ppm"));
    EXPECT_STREQ(output_name, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, OutputName,
                         ::testing::Values(name_case{"shot.crw", "shot.ppm"}, name_case{"shot", "shot.ppm"},
                                           name_case{"a.b.crw", "a.b.ppm"}, name_case{"shot.", "shot.ppm"},
                                           name_case{".crw", ".ppm"},
                                           name_case{"dir.v2/shot", "dir.v2/shot.ppm"},
                                           name_case{"dir.v2/shot.crw", "dir.v2/shot.ppm"}));

TEST(OutputName, RefusesNamesBeyond255Characters) {
    std::string fits(251, 'a');  // 251 + ".ppm" = 255
    EXPECT_TRUE(make_output_name((fits + ".crw").c_str(), ".ppm"));
    EXPECT_EQ(std::string(output_name), fits + ".ppm");
    std::string too_long(252, 'a');
    EXPECT_FALSE(make_output_name(too_long.c_str(), ".ppm"));
}

}  // namespace
}  // namespace rawvane
