// A mapped file that the system fails to read (a damaged card; here a file
// cut shorter while it is open) reads as zeros from the failed page on and is
// reported as not read, where the fault would have ended the whole run.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "common/conversion.h"
#include "common/input_file.h"
#include "driver/pipeline.h"
#include "identify/identify.h"
#include "support/camera_files.h"
#include "support/cli.h"

namespace rawvane {
namespace {

namespace fs = std::filesystem;

const std::size_t page = static_cast<std::size_t>(::getpagesize());

fs::path put(const testing::temp_dir& dir, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = dir / "shrinking";
    testing::write_file(path, bytes);
    return path;
}

// Read through a pointer the compiler must not keep from memory.
std::uint8_t byte_at(const input_stream& input, std::size_t offset) {
    return *static_cast<const volatile std::uint8_t*>(input.bytes().data() + offset);
}

TEST(UnreadableFiles, ReadFromTheFailedPageOnAsZerosAndSaySo) {
    testing::temp_dir dir;
    const fs::path path = put(dir, std::vector<std::uint8_t>(8 * page, 0xA5));
    input_stream input;
    ASSERT_TRUE(input.open(path.c_str()));
    EXPECT_EQ(byte_at(input, 8 * page - 1), 0xA5);
    EXPECT_FALSE(input.read_failed());
    fs::resize_file(path, 2 * page + 1);
    EXPECT_EQ(byte_at(input, 2 * page), 0xA5);  // still in the file
    EXPECT_EQ(byte_at(input, 5 * page), 0);
    EXPECT_EQ(byte_at(input, 3 * page), 0);  // past the end too, though it had not failed itself
    EXPECT_EQ(byte_at(input, 8 * page - 1), 0);
    EXPECT_TRUE(input.read_failed());
    // A file opened again starts with a clean record.
    ASSERT_TRUE(input.open(path.c_str()));
    EXPECT_EQ(byte_at(input, 2 * page), 0xA5);
    EXPECT_FALSE(input.read_failed());
}

// A stream that goes without being closed lets go of its mapping and its
// watch: more of them than there are watches leave later files watched.
TEST(UnreadableFiles, StayWatchedAfterManyStreamsHaveGone) {
    testing::temp_dir dir;
    const fs::path path = put(dir, std::vector<std::uint8_t>(4 * page, 0xA5));
    for (int stream = 0; stream < 1000; ++stream) {
        input_stream gone;
        ASSERT_TRUE(gone.open(path.c_str()));
    }
    input_stream input;
    ASSERT_TRUE(input.open(path.c_str()));
    fs::resize_file(path, page);
    EXPECT_EQ(byte_at(input, 3 * page), 0);
    EXPECT_TRUE(input.read_failed());
}

// Each camera's loader, on several threads, meets the failed reads in its raw
// data and finishes; the file is then reported as one the system could not read.
TEST(UnreadableFiles, AreNotConvertedButReportedAsNotRead) {
    const conversion_options options;
    speed_settings speed = speed_settings::from_environment();
    speed.threads = 4;
    for (const std::string& camera : testing::camera_file_names()) {
        testing::temp_dir dir;
        const std::vector<std::uint8_t>& bytes = testing::generated_camera_file(camera).bytes;
        const fs::path path = put(dir, bytes);
        conversion job(options, speed);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(open_and_identify(job, path.c_str()).is_ok()) << camera;
        fs::resize_file(path, bytes.size() / 2);
        const status loaded = load_image(job, path.c_str());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.code(), status_code::input_not_opened) << camera;
        EXPECT_EQ(loaded.system_error(), EIO) << camera;
    }
}

// A file that fails to be read while it is identified leaves nothing to the
// next file: as one that could not be opened.
TEST(UnreadableFiles, CarryNothingOverFromTheirIdentification) {
    const conversion_options options;
    const speed_settings speed = speed_settings::from_environment();
    testing::temp_dir dir;
    const std::vector<std::uint8_t>& bytes = testing::generated_camera_file("NikonD1X").bytes;
    const fs::path path = put(dir, bytes);
    carried_over earlier;
    earlier.sensor_width = 1234;
    earlier.sensor_height = 567;
    conversion job(options, speed, earlier);
    ASSERT_TRUE(job.input.open(path.c_str()));
    fs::resize_file(path, 0);
    const status identified = identify_read(job);
    EXPECT_EQ(identified.code(), status_code::input_not_opened);
    EXPECT_EQ(identified.system_error(), EIO);
    EXPECT_EQ(job.carried().sensor_width, 1234);
    EXPECT_EQ(job.carried().sensor_height, 567);
    EXPECT_EQ(job.carried().model[0], 0);
}

// A fault outside every watched file is no read of one: it ends the program as before.
TEST(UnreadableFilesDeathTest, LeaveOtherFaultsAlone) {
    testing::temp_dir dir;
    const fs::path path = put(dir, std::vector<std::uint8_t>(4 * page, 1));
    input_stream watched;  // so that the handler is in place
    ASSERT_TRUE(watched.open(path.c_str()));
    EXPECT_DEATH(
        {
            FILE* file = std::fopen(path.c_str(), "r");
            auto* mapped = static_cast<volatile std::uint8_t*>(
                ::mmap(nullptr, 4 * page, PROT_READ, MAP_SHARED, ::fileno(file), 0));
            fs::resize_file(path, 0);
            std::fprintf(stderr, "%d\n", mapped[3 * page]);
        },
        "");
}

}  // namespace
}  // namespace rawvane
