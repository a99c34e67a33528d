/*
 * Checks the command line of rawvane from two sides. Whole runs go through run_rawvane, and the
 * status, standard error and standard output that come back are compared with literal text; direct
 * calls exercise the number parsers and make_output_name. Case tables feed the parameterised
 * suites, so a new case is usually one more row. Expected statuses follow one scheme: 1 for a bad
 * command line, 2 when an input cannot be opened, 0 otherwise. The text is matched exactly, so
 * rewording a message in the program means changing it here too.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <png.h>

#include "driver/options.h"
#include "driver/output_name.h"
#include "support/cli.h"

namespace rawvane {
namespace {

using testing::run_rawvane;

// Shared by the bare run, which must print exactly this on standard error, and by --help, which
// must begin with it on standard output. RAWVANE_BINARY has to be a string literal macro, since it
// is joined to its neighbours at compile time. The -bw line holds a tab where the others are
// padded with spaces.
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
    // Becomes the suffix of the generated test name, so it must be unique in the table and use
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
};

class EarlyExit : public ::testing::TestWithParam<early_exit_case> {};

// The message and status alone would not show that a rejected run left a stray output behind,
// hence the check that the directory is still empty.
TEST_P(EarlyExit, ReportsAndTouchesNoFile) {
    const auto& c = GetParam();
    testing::temp_dir dir;
    auto result = run_rawvane(c.args, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Rows with status 0 end quietly because no input file is left. After -B0, shot.crw is consumed as
// the option's value; were it taken as an input, the run would report it as not found and return
// 2. In the same way -s swallows --help. The bw rows put the format after -bw, so the conflict has
// to be found whichever order the two come in.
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
        early_exit_case{"only_options", {"-c", "-3"}, 0, ""},
        early_exit_case{"double_dash_alone", {"-c", "--"}, 0, ""},
        early_exit_case{"long_unknown", {"--helpme", "shot.crw"}, 1, "Unknown option \"--helpme\"\n"},
        early_exit_case{"unknown_before_help", {"-x", "--help"}, 1, "Unknown option \"-x\"\n"},
        early_exit_case{"help_as_a_value", {"-s", "--help"}, 0, ""},
        early_exit_case{"folder_missing", {"-o", "nowhere", "shot.crw"}, 1, "nowhere: No such file or directory\n"},
        early_exit_case{"folder_is_a_file", {"-o", "/dev/null", "shot.crw"}, 1, "/dev/null: Not a directory\n"},
        early_exit_case{"folder_with_stdout", {"-o", ".", "-c", "shot.crw"}, 1,
                        "An output folder (-o) cannot be used with standard output (-c)\n"},
        early_exit_case{"folder_value_missing", {"-o"}, 1, "Option \"-o\" needs a value\n"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// --help and --version answer on standard output wherever they come among the options.
struct answer_case {
    const char* name;
    std::vector<std::string> args;
    bool help;  // the help text; the version otherwise
};

class Answer : public ::testing::TestWithParam<answer_case> {};

TEST_P(Answer, GoesToStandardOutputAndEndsTheRun) {
    testing::temp_dir dir;
    auto result = run_rawvane(GetParam().args, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // If the output is shorter than the usage text, substr returns what there is and the
    // comparison fails without throwing.
    if (GetParam().help) {
        // The usage text with its defaults, then the options that came later.
        EXPECT_EQ(result.out.substr(0, std::strlen(expected_usage)), expected_usage);
        // The leading newline ties each match to the start of a line, and the trailing spaces pin
        // the column where the description begins.
        for (const char* line : {"\n-o <dir>  ", "\n--        ", "\n--help    ", "\n--version "})
            EXPECT_NE(result.out.find(line), std::string::npos) << line;
    } else {
        // The libpng version is asked of the library at run time, so upgrading it does not break
        // the test; the call accepts a null pointer.
        EXPECT_EQ(result.out, std::string("rawvane 2.95\nlibpng ") + png_get_libpng_ver(nullptr) + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Options are handled from left to right: --help before -x wins, while the EarlyExit row with -x
// before --help fails. The row setting -g 2 and -b 3 first shows that the help still prints the
// defaults 0.800 and 1.000, not the values just given.
INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, Answer,
    ::testing::Values(answer_case{"help", {"--help"}, true},
                      answer_case{"help_after_options", {"-g", "2", "-b", "3", "--help", "shot.crw"}, true},
                      answer_case{"help_before_an_error", {"--help", "-x", "-bw", "-3"}, true},
                      answer_case{"version", {"--version"}, false},
                      answer_case{"version_after_options", {"-c", "-4", "--version", "-x"}, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The first argument that is not an option ends option parsing, so even -- is then looked up as a
// file.
TEST(Options, HelpAndVersionAfterTheFirstFileAreFileNames) {
    testing::temp_dir dir;
    auto result = run_rawvane({"missing.crw", "--help", "--version", "--"}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "missing.crw: No such file or directory\n--help: No such file or directory\n"
              "--version: No such file or directory\n--: No such file or directory\n");
}

// The second message proves that the loop carries on after a failed input; -c is a file name here
// because it follows one.
TEST(Options, MissingInputIsReportedAndRunGoesOn) {
    testing::temp_dir dir;
    auto result = run_rawvane({"missing.crw", "-c"}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "missing.crw: No such file or directory\n-c: No such file or directory\n");
}

// Parsing stops at the first character that does not fit, so 0x10 gives 0. 4294967296 is 2^32,
// which would become 0 if merely cut to 32 bits; the last value overflows 64 bits as well.
TEST(OptionValues, IntegerLeadingPartSaturates) {
    EXPECT_EQ(parse_int_value("12abc"), 12);
    EXPECT_EQ(parse_int_value("  -7"), -7);
    EXPECT_EQ(parse_int_value("+3"), 3);
    EXPECT_EQ(parse_int_value("x1"), 0);
    EXPECT_EQ(parse_int_value("0x10"), 0);
    EXPECT_EQ(parse_int_value("4294967296"), INT32_MAX);
    EXPECT_EQ(parse_int_value("-99999999999999999999"), INT32_MIN);
}

// An exponent counts only when digits follow it, so 2e+ reads as 2. Hexadecimal, inf and nan,
// which strtod would accept, give 0.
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
    output_name_text output_name;
    // An assertion rather than an expectation, since after a refusal there is no name to compare.
    ASSERT_TRUE(make_output_name(GetParam().input, ".ppm", nullptr, output_name));
    EXPECT_STREQ(output_name, GetParam().expected);
}

// A dot in a directory name is not an extension, so dir.v2/shot gains .ppm at its end. A name that
// is nothing but an extension, .crw, is replaced entirely.
INSTANTIATE_TEST_SUITE_P(Names, OutputName,
                         ::testing::Values(name_case{"shot.crw", "shot.ppm"}, name_case{"shot", "shot.ppm"},
                                           name_case{"a.b.crw", "a.b.ppm"}, name_case{"shot.", "shot.ppm"},
                                           name_case{".crw", ".ppm"},
                                           name_case{"dir.v2/shot", "dir.v2/shot.ppm"},
                                           name_case{"dir.v2/shot.crw", "dir.v2/shot.ppm"}));

TEST(OutputName, InAFolderKeepsOnlyTheLastComponent) {
    output_name_text output_name;
    const std::pair<const char*, const char*> cases[] = {
        {"shot.crw", "out/shot.ppm"}, {"a/b.v2/shot", "out/shot.ppm"}, {"/media/cd/-x.CRW", "out/-x.ppm"}};
    for (auto [input, expected] : cases) {
        // With or without its own trailing slash, the folder must be joined by exactly one.
        for (const char* folder : {"out", "out/"}) {
            ASSERT_TRUE(make_output_name(input, ".ppm", folder, output_name));
            EXPECT_STREQ(output_name, expected) << input << " in " << folder;
        }
    }
    ASSERT_TRUE(make_output_name("a/shot.crw", ".png", "/", output_name));
    EXPECT_STREQ(output_name, "/shot.png");
}

TEST(OutputName, RefusesNamesBeyondWhatThePathLimitHolds) {
    output_name_text output_name;
    // PATH_MAX counts the terminating null: PATH_MAX - 5 letters plus the four of .ppm make
    // PATH_MAX - 1 characters, the longest name that fits.
    std::string fits(PATH_MAX - 1 - 4, 'a');  // and ".ppm"
    EXPECT_TRUE(make_output_name((fits + ".crw").c_str(), ".ppm", nullptr, output_name));
    EXPECT_EQ(std::string(output_name), fits + ".ppm");
    // One letter more: with .ppm the name has PATH_MAX characters, leaving no room for the null.
    std::string too_long(PATH_MAX - 4, 'a');
    EXPECT_FALSE(make_output_name(too_long.c_str(), ".ppm", nullptr, output_name));
    // The folder counts too: PATH_MAX - 6 letters, a slash and the five characters of x.ppm again
    // reach PATH_MAX.
    EXPECT_FALSE(make_output_name("x.crw", ".ppm", std::string(PATH_MAX - 6, 'd').c_str(), output_name));
}

}  // namespace
}  // namespace rawvane
