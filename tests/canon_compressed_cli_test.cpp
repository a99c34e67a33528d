/*
 * Runs the command line program on generated compressed Canon files and checks its exit status,
 * its messages and the pictures it leaves behind. A camera description gives a scene, which is
 * encoded, wrapped in a container and written to a temporary directory where the program then
 * runs. Intact files must give the exact messages and picture size, while damaged ones only have
 * to be reported without stopping the run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ciff_writer.h"
#include "support/cli.h"
#include "support/compressed_canon_files.h"

namespace rawvane {
namespace {

using testing::compressed_canon_camera;
using testing::run_rawvane;
using testing::temp_dir;

// The value written to the masked samples. black_of gives the same level on the 14-bit scale, 100
// * 4 = 400 with low bits and 64 * 16 = 1024 without, so the two have to change together.
int masked_sample(const compressed_canon_camera& c) { return c.low_bits ? 100 : 64; }
int black_of(const compressed_canon_camera& c) { return c.low_bits ? 400 : 1024; }

std::vector<std::uint8_t> scene_file(const compressed_canon_camera& c, int table_set = 0) {
    return testing::make_compressed_canon_file(
        c, testing::compressed_scene(c, static_cast<std::uint16_t>(masked_sample(c))), table_set);
}

// The written picture is 8 pixels smaller than the camera's image in each direction.
std::string ppm_header(const compressed_canon_camera& c) {
    return "P6\n" + std::to_string(c.width - 8) + " " + std::to_string(c.height - 8) + "\n255\n";
}

class CompressedCanonConversion : public ::testing::TestWithParam<const compressed_canon_camera*> {};

TEST_P(CompressedCanonConversion, ConvertsWithItsBlackLevel) {
    const auto& c = *GetParam();
    temp_dir dir;
    testing::write_file(dir / "shot.crw", scene_file(c, 2));
    auto result = run_rawvane({"shot.crw"}, dir.path());
    EXPECT_EQ(result.status, 0);
    // The whole error output is compared, so one additional warning fails the test.
    EXPECT_EQ(result.err, std::string("Loading ") + c.model + " image from shot.crw...\n" +
                              "Subtracting thermal noise (" + std::to_string(black_of(c)) + ")...\n" +
                              "First interpolation...\n" + "Writing data to shot.ppm...\n");
    const std::string picture = testing::read_file(dir / "shot.ppm");
    EXPECT_EQ(picture.substr(0, ppm_header(c).size()), ppm_header(c));
    // Three bytes a pixel, as the maximum of 255 in the header means one byte per colour.
    EXPECT_EQ(picture.size(), ppm_header(c).size() + 3u * static_cast<std::size_t>(c.width - 8) *
                                                           static_cast<std::size_t>(c.height - 8));
}

// One camera per loader, and the D60 for its own sensor layout.
INSTANTIATE_TEST_SUITE_P(Cameras, CompressedCanonConversion,
                         ::testing::Values(&testing::powershot_pro90, &testing::powershot_g1, &testing::powershot_g2,
                                           &testing::eos_d30, &testing::eos_d60),
                         [](const auto& test_case) { return std::string(test_case.param->name); });

// A compressed file without sensor information, before any file that had
// one, is refused with a reason; the run goes on with the next file. A file
// without the entry after one that had it decodes with the earlier width.
TEST(CompressedCanonConversion, MissingSensorWidthSkipsOnlyThatFile) {
    const auto& c = testing::powershot_g1;
    temp_dir dir;
    auto sensor = testing::compressed_scene(c, 64);
    testing::canon_file_options no_sensor_entry;
    // Only the table is set; sensor_size keeps its default, unlike in the damaged files below.
    no_sensor_entry.decoder_table = 0;
    const auto without = testing::canon_file(c.model, testing::compressed_raw(c, sensor, {}), no_sensor_entry);
    testing::write_file(dir / "first.crw", without);
    testing::write_file(dir / "second.crw", testing::make_compressed_canon_file(c, sensor, 0));
    testing::write_file(dir / "third.crw", without);

    // One run has to take all three files in this order: the width that third.crw is decoded with
    // is left over from second.crw.
    auto result = run_rawvane({"-s", "-1", "first.crw", "second.crw", "third.crw"}, dir.path());
    // One refused file is enough for status 2, although the other two convert.
    EXPECT_EQ(result.status, 2);
    const std::string loading = std::string("Loading ") + c.model + " image from ";
    EXPECT_EQ(result.err, loading + "first.crw...\n" +
                              "first.crw cannot be converted: no sensor width is known for its compressed data.\n" +
                              loading + "second.crw...\nSubtracting thermal noise (1024)...\n" +
                              "Writing data to second.ppm...\n" + loading +
                              "third.crw...\nSubtracting thermal noise (1024)...\n" + "Writing data to third.ppm...\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "first.ppm"));
    // Both files hold the same scene, so equal pictures show that the earlier width was really
    // used.
    EXPECT_EQ(testing::read_file(dir / "third.ppm"), testing::read_file(dir / "second.ppm"));
}

// Damaged files of every loader: a stream cut short inside an intact
// container, a file cut short, flipped bytes in the stream, the wrong code
// tables, impossible sensor sizes. Each run ends cleanly.
class DamagedCompressedFile : public ::testing::TestWithParam<const compressed_canon_camera*> {};

TEST_P(DamagedCompressedFile, RunsClean) {
    const auto& c = *GetParam();
    temp_dir dir;
    auto sensor = testing::compressed_scene(c, static_cast<std::uint16_t>(masked_sample(c)));
    const auto raw = testing::compressed_raw(c, sensor, {});
    testing::canon_file_options options;
    options.sensor_size = {static_cast<std::uint16_t>(c.sensor_width), static_cast<std::uint16_t>(c.sensor_height())};
    options.decoder_table = 0;
    const auto good = testing::canon_file(c.model, raw, options);

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    // The raw data starts at file offset 26 and the code stream at 540, so 600 raw bytes leave 86
    // bytes of codes. With low bits, which lie before the codes, the cut comes before the first
    // code.
    files.emplace_back("stream600", testing::canon_file(c.model, {raw.begin(), raw.begin() + 600}, options));
    // A CIFF file keeps the offset of its directory in its last four bytes, so this cut takes that
    // away.
    files.emplace_back("cut", std::vector<std::uint8_t>(good.begin(), good.end() - 7));
    auto flipped = good;
    // The index counts raw bytes, and 26 turns it into a file offset: the first byte inverted is
    // 566, the next 4665. Stopping at raw.size() leaves the directory behind the raw data intact.
    for (std::size_t i = 540; i < raw.size(); i += 4099) flipped[26 + i] ^= 0xFF;
    files.emplace_back("streamflips", flipped);
    auto other_table = options;
    // The other tests use table sets 0 to 2.
    other_table.decoder_table = 7;
    files.emplace_back("othertable", testing::canon_file(c.model, raw, other_table));
    // A sensor height far beyond the image costs no more than the real one.
    for (auto [width, height] : {std::pair<int, int>{c.sensor_width, 65535}, {65535, 8}}) {
        auto sizes = options;
        // 65535 is the largest size these 16-bit fields can hold.
        sizes.sensor_size = {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
        files.emplace_back("sensor" + std::to_string(width) + "x" + std::to_string(height),
                           testing::canon_file(c.model, raw, sizes));
    }

    // Without interpolation, to 48-bit PSD: the quickest way through the writers.
    std::vector<std::string> args = {"-s", "-1", "-3"};
    for (const auto& [name, bytes] : files) {
        testing::write_file(dir / (name + ".crw"), bytes);
        args.push_back(name + ".crw");
    }
    // All files share one run, so whatever state a damaged file leaves behind meets the next one.
    auto result = run_rawvane(args, dir.path());
    EXPECT_EQ(result.status, 2) << result.err;
    // The status speaks for the run as a whole; the names show that it got to every file, as a
    // crash would leave out the later ones.
    for (const auto& [name, bytes] : files)
        EXPECT_NE(result.err.find(name + ".crw"), std::string::npos) << name << " was reported";
}

// The D60 is left out because it shares the D30's loader.
INSTANTIATE_TEST_SUITE_P(Loaders, DamagedCompressedFile,
                         ::testing::Values(&testing::powershot_pro90, &testing::powershot_g1, &testing::powershot_g2,
                                           &testing::eos_d30),
                         [](const auto& test_case) { return std::string(test_case.param->name); });

}  // namespace
}  // namespace rawvane
