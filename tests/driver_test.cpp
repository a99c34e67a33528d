// The conversion driver as a user meets it: several files in one run, standard
// output, failed writes, and outputs that must never be lost or half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>

#include "common/state.h"
#include "driver/pipeline.h"
#include "support/camera_files.h"
#include "support/cli.h"
#include "support/deep_folder.h"
#include "support/saved_state.h"
#include "support/uncompressed_canon_files.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using SubtractBlack = testing::conversion_fixture;

namespace fs = std::filesystem;
using testing::cli_launch;
using testing::read_file;
using testing::run_rawvane;
using testing::temp_dir;

// A small camera file that converts in a few milliseconds.
const std::vector<std::uint8_t>& sample_file() {
    // Built on the first call and returned by reference afterwards. Every input in these tests
    // that converts to the small picture has these same bytes, so one reference picture per format
    // serves for all of them, whatever the input is called.
    static const auto file = testing::make_uncompressed_canon_file(testing::powershot_600, 40);
    return file;
}

// Gives each test a folder with two identical inputs. Two are enough to show the rule most tests
// rely on: what happens to one file must not change the picture of the next.
class DriverRun : public testing::conversion_fixture {
protected:
    // Runs before each test of this class and of the classes derived from it, so a.crw and b.crw
    // are there in the parameterised link and one-output tests too.
    void SetUp() override {
        testing::write_file(dir / "a.crw", sample_file());
        testing::write_file(dir / "b.crw", sample_file());
    }
    // Lists the names in one folder only, not below it; without an argument that is the test's own
    // folder. A test whose pictures land in a subfolder has to ask for that one as well.
    std::vector<std::string> temporary_files(const fs::path& folder = {}) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder.empty() ? dir.path() : folder)) {
            std::string name = entry.path().filename().string();
            // With 0 as the start position, rfind can match only at the beginning of the name:
            // ".rawvane-ab" counts, "x.rawvane-ab" does not.
            if (name.rfind(".rawvane-", 0) == 0) found.push_back(name);
        }
        return found;
    }
    // The picture a plain run writes to a file, for the format option and extension given.
    static std::string expected_output(const std::string& format = "-2", const std::string& extension = ".ppm") {
        // Kept for the life of the test process, so each format is converted only once. The key is
        // the format alone: the extension just says which file to read on the first call, so a
        // format must be passed with its own extension, such as "-4" with ".png".
        static std::map<std::string, std::string> references;
        // Looking up a new format inserts an empty string, and that emptiness is the sign that the
        // picture has still to be made. The reference stays valid while the code below fills the
        // entry in place.
        std::string& reference = references[format];
        if (reference.empty()) {
            // A folder of its own keeps ref.crw and its picture out of the calling test's folder,
            // where they would upset checks on what a run left behind. The run also has none of
            // the limits a test may set in its cli_launch.
            temp_dir other;
            testing::write_file(other / "ref.crw", sample_file());
            EXPECT_EQ(run_rawvane({format, "ref.crw"}, other.path()).status, 0);
            reference = read_file(other / ("ref" + extension));
        }
        return reference;
    }
public:
    // Public because LongPath, which is not derived from this class, compares with the same
    // picture.
    static std::string expected_ppm() { return expected_output(); }

protected:
    // GoogleTest makes a new fixture object for each test, so this folder is not shared between
    // tests. The runs use it as their working directory, which is why inputs and messages can use
    // bare names like a.crw.
    temp_dir dir;
};

// Calls the subtraction directly instead of running the program. With a black level of 100, 101
// becomes 1 and 65535 becomes 65435, while 99, 1 and 0 stop at 0. A plain 16-bit unsigned
// subtraction would wrap instead and turn 99 into 65535, a black spot into a white one.
TEST_F(SubtractBlack, LowersEveryChannelWithZeroFloor) {
    pixel pixels[2] = {{100, 101, 0, 65535}, {99, 200, 1, 100}};
    job.camera.height = 1;
    job.camera.width = 2;
    job.camera.black = 100;
    job.image = pixels;
    subtract_black(job);
    // The job belongs to the fixture and outlives this local array, so it must not keep pointing
    // at it.
    job.image = nullptr;
    const pixel expected[2] = {{0, 1, 0, 65435}, {0, 100, 0, 0}};
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(pixels[p][c], expected[p][c]) << p << "," << c;
}

// With -c the pictures follow one another on standard output without a separator, in the order of
// the arguments. The expected text is therefore the reference picture twice over.
TEST_F(DriverRun, StandardOutputCarriesEachPictureInTurnInEveryFormat) {
    for (auto [format, extension] : {std::pair{"-3", ".psd"}, std::pair{"-4", ".png"}}) {
        auto result = run_rawvane({"-c", format, "a.crw", "b.crw"}, dir.path());
        EXPECT_EQ(result.status, 0);
        // Compared inside EXPECT_TRUE so that a failure prints the format rather than two binary
        // pictures.
        EXPECT_TRUE(result.out == expected_output(format, extension) + expected_output(format, extension)) << format;
    }
    auto result = run_rawvane({"-c", "a.crw", "b.crw"}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected_ppm() + expected_ppm());
    // The whole of standard error is compared, which also fixes the order: the four messages about
    // a.crw end before the first one about b.crw. A run that mixed the messages of its files would
    // fail here.
    EXPECT_EQ(result.err,
              "Loading Canon PowerShot 600 image from a.crw...\nSubtracting thermal noise (640)...\n"
              "First interpolation...\nWriting data to standard output...\n"
              "Loading Canon PowerShot 600 image from b.crw...\nSubtracting thermal noise (640)...\n"
              "First interpolation...\nWriting data to standard output...\n");
    EXPECT_FALSE(fs::exists(dir / "a.ppm"));
}

// A failed allocation ends the run where it happens, with status 1: the file
// before it is converted, the one after it is never opened.
TEST_F(DriverRun, FailedAllocationEndsTheRunThere) {
#if defined(__SANITIZE_ADDRESS__)
    // Leaves the test at once, so nothing below runs in a build with the address sanitizer.
    GTEST_SKIP() << "the sanitizer's allocator reports exhaustion and aborts";
#endif
    testing::write_file(dir / "large.crw", testing::generated_camera_file("EOSD60").bytes);
    cli_launch launch;
    launch.cwd = dir.path();
    // Room for the program and a small picture, not for the large one's pixels.
    launch.address_space_limit = 40L << 20;
    // One thread takes the files in turn. Otherwise b.crw could already be under way when
    // large.crw fails, and the check that it has no output would depend on timing.
    launch.environment = {{"RAWVANE_THREADS", "1"}};
    const auto result = run_rawvane({"a.crw", "large.crw", "b.crw"}, launch);
    EXPECT_EQ(result.status, 1);
    // The picture finished before the failure has to survive, although the run ends early with
    // status 1 instead of going on with status 2.
    EXPECT_EQ(read_file(dir / "a.ppm"), expected_ppm());
    EXPECT_FALSE(fs::exists(dir / "large.ppm"));
    EXPECT_FALSE(fs::exists(dir / "b.ppm"));
    EXPECT_TRUE(temporary_files().empty());
}

// A file that cannot be opened costs only itself. The good file before it and the one after it are
// both converted in full, and the status of 2 is what tells a script that something was left out.
TEST_F(DriverRun, UnreadableFileBetweenGoodOnesIsSkipped) {
    auto result = run_rawvane({"a.crw", "missing.crw", "b.crw"}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("missing.crw: No such file or directory\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "a.ppm"), expected_ppm());
    EXPECT_EQ(read_file(dir / "b.ppm"), expected_ppm());
}

TEST_F(DriverRun, FullStandardOutputIsReportedAndTheRunGoesOn) {
    cli_launch launch;
    launch.cwd = dir.path();
    // On Linux each write to this device fails with "No space left on device". Buffered output may
    // notice that only when the buffer is flushed, so a run that did not check the flush could end
    // with 0 here.
    launch.stdout_path = "/dev/full";
    for (const char* format : {"-2", "-3", "-4"}) {
        auto result = run_rawvane({"-c", format, "a.crw", "b.crw"}, launch);
        EXPECT_EQ(result.status, 2) << format;
        std::string failure = "standard output: No space left on device\n";
        auto first = result.err.find(failure);
        // Has to stop the test: if nothing was found, first + 1 would wrap round to 0 and the
        // search below would start again from the beginning.
        ASSERT_NE(first, std::string::npos) << format << "\n" << result.err;
        EXPECT_NE(result.err.find(failure, first + 1), std::string::npos) << format << ": second file not tried";
    }
}

// Both pictures break off in the middle of writing. The old a.ppm must still hold its three bytes
// and b.ppm must not exist, which holds only if a picture gets its final name after it has been
// written completely.
TEST_F(DriverRun, FailedWriteKeepsTheEarlierOutputAndLeavesNoPartialFile) {
    testing::write_file(dir / "a.ppm", {'o', 'l', 'd'});
    cli_launch launch;
    launch.cwd = dir.path();
    // Going over a file size limit also raises SIGXFSZ, which by default kills the process. The
    // expected status of 2 and the message for the second file show that the run outlives it.
    launch.file_size_limit = 100000;  // the picture needs far more
    auto result = run_rawvane({"a.crw", "b.crw"}, launch);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("a.ppm: File too large\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("b.ppm: File too large\n"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(dir / "a.ppm"), "old");
    EXPECT_FALSE(fs::exists(dir / "b.ppm"));
    EXPECT_TRUE(temporary_files().empty());
}

TEST_F(DriverRun, OutputThatCannotBeCreatedIsReported) {
    fs::create_directory(dir / "sub");
    testing::write_file(dir / "sub" / "c.crw", sample_file());
    // Without write permission the folder can still be searched and c.crw read, but no file can be
    // created in it. The failure thus belongs to the output and not to the input.
    fs::permissions(dir / "sub", fs::perms::owner_read | fs::perms::owner_exec);
    auto result = run_rawvane({"sub/c.crw", "a.crw"}, dir.path());
    // Restored before the checks, so that the folder can be emptied again whatever they find.
    fs::permissions(dir / "sub", fs::perms::owner_all);
    // Root is not held back by the permission bits, so for root the same run succeeds with 0.
    EXPECT_EQ(result.status, ::geteuid() == 0 ? 0 : 2);
    if (::geteuid() != 0) {  // root may write anyway
        EXPECT_NE(result.err.find("sub/c.ppm: Permission denied\n"), std::string::npos) << result.err;
    }
    EXPECT_EQ(read_file(dir / "a.ppm"), expected_ppm());
}

TEST_F(DriverRun, NewFileGetsTheUsualPermissionsAndAnExistingOneKeepsItsOwn) {
    auto mode_of = [](const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // Drops the file type and the special bits, leaving the nine permission bits to compare.
        return info.st_mode & 0777;
    };
    for (int mask : {022, 027, 077}) {
        // An output left from the previous mask would keep its own permissions, so each round has
        // to start without one.
        fs::remove(dir / "a.png");
        cli_launch launch;
        launch.cwd = dir.path();
        launch.umask = mask;
        ASSERT_EQ(run_rawvane({"-4", "a.crw"}, launch).status, 0);
        // A new file gets what plain creation would give it: 0666 less the mask, so 022 gives
        // 0644, 027 gives 0640 and 077 gives 0600. A temporary file made by mkstemp starts at
        // 0600, so that mode must not simply be carried over.
        EXPECT_EQ(mode_of(dir / "a.png"), 0666u & ~static_cast<unsigned>(mask)) << std::oct << mask;
    }
    // From here on the output exists. Under a mask of 022 a new file would get 0644, so finding
    // 0600 after the run shows that the old permissions were taken over.
    fs::permissions(dir / "a.png", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(run_rawvane({"-4", "a.crw"}, dir.path()).status, 0);
    EXPECT_EQ(mode_of(dir / "a.png"), 0600u);
}

TEST_F(DriverRun, OutputNameThatIsADirectoryIsReportedBeforeWriting) {
    fs::create_directory(dir / "a.ppm");
    auto result = run_rawvane({"a.crw", "b.crw"}, dir.path());
    EXPECT_EQ(result.status, 2);
    // The search starts at 1 to pass over the "Loading" at position 0, so the text compared is
    // just what was said about a.crw. It has no "Writing data" line: the refusal comes after the
    // interpolation and before any writing is announced.
    EXPECT_EQ(result.err.substr(0, result.err.find("Loading", 1)),
              "Loading Canon PowerShot 600 image from a.crw...\nSubtracting thermal noise (640)...\n"
              "First interpolation...\na.ppm: Is a directory\n");
    EXPECT_EQ(read_file(dir / "b.ppm"), expected_ppm());
}

// An output name that is a symbolic link: the picture goes where the link
// leads, as opening the name for writing would, and the link stays.
struct link_case {
    const char* name;
    // Created in this order. A target may be missing or be a link made later, since a symbolic
    // link is not checked when it is created. A leading '@' marks a target to be made absolute.
    std::vector<std::pair<const char*, const char*>> links;  // name, target
    const char* written;                                     // where the picture lands, or null
    // Used only when `written` is null, and then it must be set, because it is appended to a
    // string.
    const char* refusal;                                     // said after "a.ppm: " instead
};

// Takes the folder and helpers from DriverRun and adds only the parameter, so tests written for
// DriverRun are not repeated for each link.
class OutputLink : public DriverRun, public ::testing::WithParamInterface<link_case> {};

TEST_P(OutputLink, LeadsToItsTarget) {
    const auto& c = GetParam();
    fs::create_directory(dir / "pictures");
    testing::write_file(dir / "pictures" / "kept.ppm", {'o', 'l', 'd'});
    for (auto [name, target] : c.links) {
        std::string resolved = target;
        // The test folder is not known when the table of cases is built, so the '@' is replaced
        // here: "@pictures/kept.ppm" becomes the test folder followed by "/pictures/kept.ppm".
        // Other targets stay relative and are resolved from the folder the link is in.
        if (resolved.front() == '@') resolved = (dir / resolved.substr(1)).string();  // absolute
        fs::create_symlink(resolved, dir / name);
    }
    auto result = run_rawvane({"a.crw", "b.crw"}, dir.path());
    // Checked for refused cases as well. Renaming a finished picture onto a.ppm itself would
    // replace the link with a regular file and leave the target untouched.
    EXPECT_TRUE(fs::is_symlink(dir / "a.ppm"));
    if (c.written) {
        EXPECT_EQ(read_file(dir / c.written), expected_ppm()) << result.err;
    } else {
        // The newline in front ties the name to the start of a line, so the message must name
        // a.ppm as the user knows it and not the link's target.
        EXPECT_NE(result.err.find(std::string("\na.ppm: ") + c.refusal + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(read_file(dir / "pictures" / "kept.ppm"), "old");
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
    EXPECT_EQ(read_file(dir / "b.ppm"), expected_ppm());
    EXPECT_TRUE(temporary_files().empty());
    // A picture that goes through a link may land in this folder, so a temporary file could be
    // left here instead of beside the link.
    EXPECT_TRUE(temporary_files(dir / "pictures").empty());
}

// The chain goes from a.ppm to next and on to pictures/../pictures/last, so the picture ends up in
// pictures/last. In the circle a.ppm and round point at each other, and the system gives up with
// its own message. The cases with a missing target differ in one thing: gone.out can be created,
// but the folder nowhere is not made for the picture.
INSTANTIATE_TEST_SUITE_P(
    Links, OutputLink,
    ::testing::Values(
        link_case{"existing_target", {{"a.ppm", "pictures/kept.ppm"}}, "pictures/kept.ppm", nullptr},
        link_case{"absolute_target", {{"a.ppm", "@pictures/kept.ppm"}}, "pictures/kept.ppm", nullptr},
        link_case{"target_not_there_yet", {{"a.ppm", "gone.out"}}, "gone.out", nullptr},
        link_case{"target_in_another_folder", {{"a.ppm", "pictures/new.ppm"}}, "pictures/new.ppm", nullptr},
        link_case{"chain_of_links", {{"a.ppm", "next"}, {"next", "pictures/../pictures/last"}}, "pictures/last",
                  nullptr},
        link_case{"folder_not_there", {{"a.ppm", "nowhere/gone.out"}}, nullptr, "No such file or directory"},
        link_case{"circle", {{"a.ppm", "round"}, {"round", "a.ppm"}}, nullptr, "Too many levels of symbolic links"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(DriverRun, InputIsNeverOverwritten) {
    // The .ppm output of shot.ppm has the very name of the input.
    fs::copy_file(dir / "a.crw", dir / "shot.ppm");
    // Here the names differ but b.png and b.crw are one file, so comparing names would not be
    // enough to protect the input.
    fs::create_hard_link(dir / "b.crw", dir / "b.png");
    auto result = run_rawvane({"shot.ppm", "-4", "b.crw"}, dir.path());
    // The option comes first in this run, which makes b.png the output of b.crw and so brings the
    // hard link into play.
    auto again = run_rawvane({"-4", "b.crw"}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(result.err.find("shot.ppm: the output would overwrite the input; file skipped.\n"), std::string::npos)
        << result.err;
    EXPECT_NE(again.err.find("b.crw: the output would overwrite the input; file skipped.\n"), std::string::npos)
        << again.err;
    EXPECT_EQ(read_file(dir / "shot.ppm"), read_file(dir / "a.crw"));
    EXPECT_EQ(read_file(dir / "b.crw"), read_file(dir / "a.crw"));
}

TEST_F(DriverRun, InputsThatAreNotRegularFilesAreSkipped) {
    fs::create_directory(dir / "folder.crw");
    // Opening a pipe for reading normally waits until someone writes to it. Nobody does here, so a
    // program that simply opened its input would hang instead of reporting the file.
    ASSERT_EQ(::mkfifo((dir / "pipe.crw").c_str(), 0644), 0);
    auto result = run_rawvane({"folder.crw", "pipe.crw", "a.crw"}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("folder.crw: Is a directory\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("pipe.crw: Invalid argument\n"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(dir / "a.ppm"), expected_ppm());
}

// Paths as long as the system takes, and one character more: the input, the
// output and the temporary file beside it (".rawvane-XXXXXX" in the output's folder).
struct long_path_case {
    const char* name;
    // Counted without the slash that joins the folder to a file name, which is why the cases below
    // add one.
    std::size_t folder_length;
    const char* input;   // in the folder
    const char* output;  // written there, or null
    // Tells which path the refusal begins with. It has a meaning only when `output` is null.
    bool refusal_names_output;  // or the input
    const char* refusal;        // what is said instead, after the path it names
};

class LongPath : public ::testing::TestWithParam<long_path_case> {};

// The run is given a path relative to its working directory, so the lengths in the table are the
// ones the program sees, however long the temporary folder's own path is. The ordinary a.crw comes
// second to show that the long path does not stop the run.
TEST_P(LongPath, IsConvertedUpToTheSystemsLimit) {
    const auto& c = GetParam();
    temp_dir dir;
    const std::string folder = testing::folder_path_of_length(c.folder_length);
    testing::deep_folder deep(dir.path(), folder);
    deep.write(c.input, sample_file());
    testing::write_file(dir / "a.crw", sample_file());
    const std::string input = folder + "/" + c.input;
    auto result = run_rawvane({input, "a.crw"}, dir.path());
    EXPECT_EQ(read_file(dir / "a.ppm"), DriverRun::expected_ppm());
    if (c.output) {
        EXPECT_EQ(deep.read(c.output), DriverRun::expected_ppm()) << result.err;
    } else {
        // Cuts the input's name at its first dot. For "xy", which has none, find returns npos and
        // substr keeps the whole name, which gives "xy.ppm".
        const std::string output = folder + "/" + std::string(c.input).substr(0, std::string(c.input).find('.')) + ".ppm";
        const std::string said = (c.refusal_names_output ? output : input) + c.refusal;
        // The paths are about 4000 characters long, so a failure shows just the end of the
        // messages.
        EXPECT_NE(result.err.find(said), std::string::npos) << result.err.substr(result.err.size() - 200);
    }
    EXPECT_EQ(deep.names().size(), c.output ? 2u : 1u);  // the input, the output, nothing else
}

// A path may have 4095 characters, and "/.rawvane-XXXXXX" adds 16. A folder of 4079 gives exactly
// 4095; one of 4080 gives 4096 and fails, although "/x.ppm" alone would still fit. In the last
// case the folder has 4089: "/xy" makes 4092, which can be read, but "/xy.ppm" makes 4096, so the
// file is refused for its output name.
INSTANTIATE_TEST_SUITE_P(
    Paths, LongPath,
    ::testing::Values(
        long_path_case{"temporary_at_the_limit", 4095 - 16, "x.crw", "x.ppm", false, nullptr},
        long_path_case{"temporary_beyond_the_limit", 4095 - 15, "x.crw", nullptr, true, ": File name too long\n"},
        long_path_case{"output_beyond_the_limit", 4095 - 6, "xy", nullptr, false,
                       ": the output name would be longer than 4095 characters; file skipped.\n"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// "f<i><extension>", built by appending: GCC 12 warns falsely about overlapping
// copies in chained string concatenation.
std::string numbered_name(int i, const char* extension) {
    std::string name = "f";
    name += std::to_string(i);
    name += extension;
    return name;
}

TEST_F(DriverRun, DoubleDashEndsTheOptionsAndOnlyThere) {
    testing::write_file(dir / "-c.crw", sample_file());
    testing::write_file(dir / "-dash.crw", sample_file());
    // The first "--" ends the options, so "-c.crw" is a file and not the option -c. The last "--"
    // is then a file name too, and since there is no such file it must be reported as missing.
    auto result = run_rawvane({"-4", "--", "-c.crw", "-dash.crw", "--"}, dir.path());
    // Had "-c.crw" been read as -c, the pictures would have gone here.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("\n--: No such file or directory\n"), std::string::npos) << result.err;
    // The -4 given before the "--" still holds for the files after it.
    EXPECT_EQ(read_file(dir / "-c.png"), expected_output("-4", ".png"));
    EXPECT_EQ(read_file(dir / "-dash.png"), expected_output("-4", ".png"));
    // After the first file name it is a file name like any other.
    result = run_rawvane({"a.crw", "--", "b.crw"}, dir.path());
    EXPECT_NE(result.err.find("\n--: No such file or directory\n"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(dir / "a.ppm"), expected_ppm());
    EXPECT_EQ(read_file(dir / "b.ppm"), expected_ppm());
}

TEST_F(DriverRun, OutputFolderTakesEveryOutputUnderItsInputsLastName) {
    fs::create_directories(dir / "out");
    // The dot in the folder's name is deliberate: the extension has to be looked for in the last
    // part of the path only, so that CRW_0001.CRW becomes out/CRW_0001.ppm.
    fs::create_directories(dir / "card" / "dcim.100");
    testing::write_file(dir / "card" / "dcim.100" / "CRW_0001.CRW", sample_file());
    // An input that already lies in the output folder under its own output name.
    testing::write_file(dir / "out" / "shot.ppm", sample_file());
    auto result = run_rawvane({"-o", "out", "a.crw", "card/dcim.100/CRW_0001.CRW", "out/shot.ppm"}, dir.path());
    EXPECT_EQ(read_file(dir / "out" / "a.ppm"), expected_ppm());
    EXPECT_EQ(read_file(dir / "out" / "CRW_0001.ppm"), expected_ppm());
    EXPECT_FALSE(fs::exists(dir / "a.ppm"));
    EXPECT_FALSE(fs::exists(dir / "card" / "dcim.100" / "CRW_0001.ppm"));
    // An output in the folder that is the input itself is refused as beside it.
    EXPECT_EQ(read_file(dir / "out" / "shot.ppm"), read_file(dir / "a.crw"));
    EXPECT_NE(result.err.find("out/shot.ppm: the output would overwrite the input; file skipped.\n"),
              std::string::npos)
        << result.err;
    // The folder is given as an absolute path with a slash at its end this time, and must lead to
    // the same place.
    ASSERT_EQ(run_rawvane({"-3", "-o", (dir / "out/").string(), "a.crw"}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir / "out" / "a.psd"), expected_output("-3", ".psd"));
    EXPECT_TRUE(temporary_files().empty());
}

// Opening a file returns the lowest free descriptor. If 1 or 2 is closed at the start, the first
// file opened could take its number, and a picture or the messages would be written into it. Each
// descriptor is tried with each format, to a file and with -c.
TEST_F(DriverRun, ClosedStandardDescriptorIsTakenByNoFile) {
    const std::pair<const char*, const char*> formats[] = {{"-2", ".ppm"}, {"-3", ".psd"}, {"-4", ".png"}};
    for (int closed : {0, 1, 2}) {
        for (auto [format, extension] : formats) {
            SCOPED_TRACE(std::string("descriptor ") + std::to_string(closed) + " closed, " + format);
            cli_launch launch;
            launch.cwd = dir.path();
            launch.closed_descriptors = {closed};
            // Otherwise a picture left from the round before could pass for this one's.
            fs::remove(dir / (std::string("a") + extension));
            EXPECT_EQ(run_rawvane({format, "a.crw"}, launch).status, 0);
            EXPECT_TRUE(read_file(dir / (std::string("a") + extension)) == expected_output(format, extension));
            auto result = run_rawvane({"-c", format, "b.crw"}, launch);
            EXPECT_EQ(result.status, 0);
            // With descriptor 1 closed there is no output to collect, so for that round only the
            // status and the absence of stray files are checked.
            if (closed != 1) {
                EXPECT_TRUE(result.out == expected_output(format, extension));
            }
            EXPECT_FALSE(fs::exists(dir / (std::string("b") + extension)));
            EXPECT_TRUE(temporary_files().empty());
        }
    }
}

// Two files of one run whose outputs would be the same: the first is written,
// the second is refused before it is loaded, and the first picture stays.
struct one_output_case {
    const char* name;
    std::vector<std::string> args;
    const char* output;   // where the first picture lands
    // Must be spelt exactly as in `args`, because the test counts how often it appears there.
    const char* refused;  // the later file
    const char* named;    // its output, as the refusal names it
};

class OneOutputPerRun : public DriverRun, public ::testing::WithParamInterface<one_output_case> {};

// The folders, files and link are set up alike for each case, and a case uses the ones its
// arguments name.
TEST_P(OneOutputPerRun, KeepsTheFirstPicture) {
    const auto& c = GetParam();
    fs::create_directories(dir / "sub" / "deeper");
    fs::create_directories(dir / "out");
    testing::write_file(dir / "sub" / "b.crw", sample_file());
    testing::write_file(dir / "a.nef", sample_file());
    // Made before a.ppm exists. Once a.crw has been converted, the output name of linked.crw leads
    // to that picture, though the two names have nothing in common.
    fs::create_symlink("a.ppm", dir / "linked.ppm");
    testing::write_file(dir / "linked.crw", sample_file());
    auto result = run_rawvane(c.args, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(read_file(dir / c.output), expected_ppm());
    EXPECT_NE(result.err.find(std::string(c.refused) + ": its output " + c.named +
                              " was already written in this run; file skipped.\n"),
              std::string::npos)
        << result.err;
    // Refused before it is loaded: only its earlier turns, if any, were.
    const auto turns = std::count(c.args.begin(), c.args.end(), std::string(c.refused));
    // Counts the loading messages for the refused file, one fewer than its turns in the arguments.
    // For "a.crw b.crw a.crw" there are two turns and one load; a.nef has one turn and none. The
    // text around the name keeps sub/b.crw from being counted as b.crw.
    std::size_t loads = 0;
    for (auto at = result.err.find(std::string("image from ") + c.refused + "..."); at != std::string::npos;
         at = result.err.find(std::string("image from ") + c.refused + "...", at + 1))
        ++loads;
    EXPECT_EQ(loads, static_cast<std::size_t>(turns - 1)) << result.err;
    EXPECT_TRUE(temporary_files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, OneOutputPerRun,
    ::testing::Values(one_output_case{"same_name_other_extension", {"a.crw", "a.nef"}, "a.ppm", "a.nef", "a.ppm"},
                      one_output_case{"same_file_twice", {"a.crw", "b.crw", "a.crw"}, "a.ppm", "a.crw", "a.ppm"},
                      one_output_case{"path_with_a_dot", {"sub/b.crw", "sub/./b.crw"}, "sub/b.ppm", "sub/./b.crw",
                                      "sub/./b.ppm"},
                      one_output_case{"path_through_a_parent", {"sub/b.crw", "sub/deeper/../b.crw"}, "sub/b.ppm",
                                      "sub/deeper/../b.crw", "sub/deeper/../b.ppm"},
                      one_output_case{"folder_for_every_output", {"-o", "out", "b.crw", "sub/b.crw"}, "out/b.ppm",
                                      "sub/b.crw", "out/b.ppm"},
                      one_output_case{"through_a_link", {"a.crw", "linked.crw"}, "a.ppm", "linked.crw",
                                      "linked.ppm"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The rule guards files written within one run. Nothing is overwritten on standard output, so the
// same input may be given twice there, and an a.ppm left by an earlier run is simply replaced.
TEST_F(DriverRun, OneOutputPerRunLeavesStandardOutputAndLaterRunsAlone) {
    auto result = run_rawvane({"-c", "a.crw", "a.crw"}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected_ppm() + expected_ppm());
    EXPECT_EQ(run_rawvane({"a.crw"}, dir.path()).status, 0);
    EXPECT_EQ(run_rawvane({"a.crw"}, dir.path()).status, 0) << "a later run may write it again";
}

TEST_F(DriverRun, InterruptedRunLeavesOnlyCompleteOutputs) {
    std::vector<std::string> args;
    for (int i = 0; i < 40; ++i) {
        const std::string name = numbered_name(i, ".crw");
        testing::write_file(dir / name, sample_file());
        args.push_back(name);
    }
    // One file after another, slow enough to be interrupted midway; a batch
    // interrupted has a test of its own.
    testing::saved_environment_variable saved("RAWVANE_THREADS");
    // start_rawvane is given no environment here, so the variable is set in this process for the
    // program to inherit.
    setenv("RAWVANE_THREADS", "1", 1);
    // SIGABRT stands for the program's own faults, whose signals it cleans up after too.
    for (int signal_number : {SIGTERM, SIGINT, SIGABRT}) {
        int pid = testing::start_rawvane(args, dir.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ::kill(pid, signal_number);
        // The usual shell form of a death by signal: 143 for SIGTERM, 130 for SIGINT, 134 for
        // SIGABRT. A run that had finished before the signal came would give another status and
        // fail here.
        EXPECT_EQ(testing::wait_rawvane(pid), 128 + signal_number);
        EXPECT_TRUE(temporary_files().empty());
        // How far the run got is left open, so a missing picture is fine. Pictures from the
        // previous signal's round are still there and may be replaced in this one; either way, a
        // file that exists must be whole.
        for (int i = 0; i < 40; ++i) {
            fs::path out = dir / numbered_name(i, ".ppm");
            if (fs::exists(out)) {
                EXPECT_EQ(read_file(out), expected_ppm()) << out;
            }
        }
    }
}

// The six runs are all started before the first is waited for, so they can have temporary files in
// the same folder at the same time. If those names could clash, one run would spoil or remove
// another's picture.
TEST_F(DriverRun, ConcurrentRunsIntoOneDirectoryAllSucceed) {
    std::vector<int> pids;
    for (int i = 0; i < 6; ++i) {
        std::string name = "c" + std::to_string(i) + ".crw";
        testing::write_file(dir / name, sample_file());
        pids.push_back(testing::start_rawvane({i % 2 ? "-3" : "-2", name}, dir.path()));
    }
    for (int pid : pids) EXPECT_EQ(testing::wait_rawvane(pid), 0);
    for (int i = 0; i < 6; ++i) {
        fs::path out = dir / ("c" + std::to_string(i) + (i % 2 ? ".psd" : ".ppm"));
        ASSERT_TRUE(fs::exists(out)) << out;
        if (i % 2 == 0) {
            EXPECT_EQ(read_file(out), expected_ppm());
        }
    }
    // Makes sense only after each run has been waited for, since a run still going may rightly
    // have a temporary file.
    EXPECT_TRUE(temporary_files().empty());
}

}  // namespace
}  // namespace rawvane
