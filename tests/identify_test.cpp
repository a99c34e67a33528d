/*
 * Checks how a file's model name is turned into the camera description that the rest of a
 * conversion works from. Each test builds a CIFF or TIFF image in memory, writes it to a temporary
 * directory and passes it to open_and_identify(), then looks at the returned status and at
 * job.camera. The job lives through all the files of one test, so several tests identify a series
 * of files to pin down what is reset, what is left alone and what carries over from one file to
 * the next.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/loaders.h"
#include "common/byte_order.h"
#include "identify/identify.h"
#include "process/color.h"
#include "support/ciff_writer.h"
#include "support/cli.h"
#include "support/tiff_writer.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using testing::byte_image;

std::vector<std::uint8_t> canon(const std::string& model, bool big_endian = false,
                                std::vector<std::uint8_t> raw = {}) {
    testing::canon_file_options file_options;
    file_options.big_endian = big_endian;
    return testing::canon_file(model, std::move(raw), file_options);
}

// A TIFF file with one IFD naming `model`, and SubIFDs when `sub_ifd` is not 0.
std::vector<std::uint8_t> nikon(const std::string& model, bool big_endian = false, std::uint32_t sub_ifd = 0) {
    byte_image file(big_endian);
    const std::uint32_t text = testing::place_string(file, 100, model);
    std::vector<testing::tiff_entry> entries = {{272, 2, static_cast<std::uint32_t>(model.size() + 1), text}};
    // Tag 330 is SubIFDs. A single value of type 4 (LONG) fits in the entry itself, so the offset
    // is stored there directly.
    if (sub_ifd) entries.push_back({330, 4, 1, sub_ifd});
    testing::write_tiff(file, {{8, entries}});
    return file.data;
}

// Fixture that writes, opens and identifies files one after another with the same job. Options
// have to be set before identify() is called, because the colour multipliers are worked out during
// identification.
class Identify : public testing::conversion_fixture {
protected:
    // TearDown runs before the members are destroyed, so the input is closed while dir_ still
    // exists.
    void TearDown() override { job.input.close(); }

    // Writes `bytes` to a file and identifies it; `result` gets what identification returned.
    bool identify(const std::vector<std::uint8_t>& bytes, const std::string& name = "file.crw") {
        path_ = (dir_ / name).string();
        testing::write_file(path_, bytes);
        return identify_path(path_);
    }
    bool identify_path(const std::string& path) {
        // The job holds one input at a time, so the previous file is let go before the next is
        // opened.
        job.input.close();
        result = open_and_identify(job, path.c_str());
        return result.is_ok();
    }
    // Takes the length from model_length() instead of looking for a NUL, so a name that fills all
    // 64 characters comes back whole.
    std::string model() const { return std::string(job.camera.model, static_cast<std::size_t>(job.camera.model_length())); }

    testing::temp_dir dir_;
    std::string path_;
    status result;
};

// One supported model and the description expected for it. The tiff flag picks the container the
// test file is built in; red and blue are the multipliers before any user scaling, with green
// fixed at 1.
struct camera_case {
    const char* model;
    bool tiff;
    std::int32_t height;
    std::int32_t width;
    std::uint32_t cfa_pattern;
    std::int32_t color_count;
    raw_loader loader;
    double red;
    double blue;
    std::int32_t clip_max;
    std::int32_t ff_stuffing;
};

// Models can share a loader and still differ elsewhere: the G1 and S30 have the same size and
// loader but 4 and 3 colours, and the D1X is the D1H at twice the width, 4024 against 2012.
const camera_case cameras[] = {
    {"Canon PowerShot 600", false, 613, 854, 0xe1e4e1e4, 4, ps600_read_crw, 1.667, 1.667, 16384, 1},
    {"Canon PowerShot A5", false, 776, 960, 0x1e4e1e4e, 4, a5_read_crw, 1.111, 0.978, 16384, 1},
    {"Canon PowerShot A50", false, 968, 1290, 0x1b4e4b1e, 4, a50_read_crw, 1.316, 0.776, 16384, 1},
    {"Canon PowerShot Pro70", false, 1024, 1552, 0x1e4b4e1b, 4, pro70_read_crw, 1.592, 1.261, 16384, 1},
    {"Canon PowerShot Pro90 IS", false, 1416, 1896, 0xb4b4b4b4, 4, pro90_read_crw, 1.592, 1.261, 16384, 1},
    {"Canon PowerShot G1", false, 1550, 2088, 0xb4b4b4b4, 4, g1_read_crw, 1.469, 1.327, 16384, 1},
    {"Canon PowerShot S30", false, 1550, 2088, 0x94949494, 3, g1_read_crw, 1.785, 1.266, 16384, 1},
    {"Canon PowerShot G2", false, 1720, 2312, 0x94949494, 3, g2_read_crw, 1.758, 1.369, 16384, 1},
    {"Canon PowerShot S40", false, 1720, 2312, 0x94949494, 3, g2_read_crw, 1.758, 1.369, 16384, 1},
    {"Canon EOS D30", false, 1448, 2176, 0x94949494, 3, d30_read_crw, 1.592, 1.261, 16384, 1},
    {"Canon EOS D60", false, 2056, 3088, 0x94949494, 3, d30_read_crw, 2.242, 1.245, 16000, 1},
    {"NIKON D1 ", true, 1324, 2012, 0x16161616, 3, nikon_d1x_read_crw, 0.838, 1.095, 16384, 0},
    {"NIKON D1H", true, 1324, 2012, 0x16161616, 3, nikon_d1x_read_crw, 1.347, 3.279, 16384, 0},
    {"NIKON D1X", true, 1324, 4024, 0x16161616, 3, nikon_d1x_read_crw, 1.91, 1.22, 16384, 0},
};

TEST_F(Identify, EverySupportedModelGetsItsCameraDescription) {
    for (const camera_case& c : cameras) {
        for (bool big_endian : {false, true}) {
            SCOPED_TRACE(std::string(c.model) + (big_endian ? " MM" : " II"));
            ASSERT_TRUE(identify(c.tiff ? nikon(c.model, big_endian) : canon(c.model, big_endian)));
            EXPECT_EQ(model(), c.model);
            // These are the marks "MM" and "II" read as 16-bit numbers. Both bytes of a mark are
            // equal, so the value is the same in either byte order.
            EXPECT_EQ(job.camera.byte_order, big_endian ? 0x4d4d : 0x4949);
            EXPECT_EQ(job.camera.height, c.height);
            EXPECT_EQ(job.camera.width, c.width);
            EXPECT_EQ(job.camera.cfa_pattern, c.cfa_pattern);
            EXPECT_EQ(job.camera.color_count, c.color_count);
            EXPECT_EQ(job.camera.loader, c.loader);
            EXPECT_EQ(job.camera.color_mul[0], c.red);
            EXPECT_EQ(job.camera.color_mul[1], 1.0);
            EXPECT_EQ(job.camera.color_mul[2], c.blue);
            EXPECT_EQ(job.camera.clip_max, c.clip_max);
            EXPECT_EQ(job.camera.ff_stuffing, c.ff_stuffing);
        }
    }
}

// The expected values are written as products, such as 1.469 * 1.1, and not as rounded decimals,
// because EXPECT_EQ compares doubles exactly.
TEST_F(Identify, UserScalingMultipliesRedAndBlueOnly) {
    const struct {
        const char* model;
        double red_scaling;
        double blue_scaling;
        double red;
        double blue;
    } cases[] = {
        {"Canon PowerShot G1", 1.1, 1.0, 1.469 * 1.1, 1.327},
        {"Canon EOS D30", 0.7, 1.0, 1.592 * 0.7, 1.261},
        {"NIKON D1H", 1.0, 1.3, 1.347, 3.279 * 1.3},
    };
    for (const auto& c : cases) {
        options.red_scaling = c.red_scaling;
        options.blue_scaling = c.blue_scaling;
        // The first letter is enough to choose the container, as the Nikon names are the only ones
        // here that start with N.
        ASSERT_TRUE(identify(c.model[0] == 'N' ? nikon(c.model) : canon(c.model))) << c.model;
        EXPECT_EQ(job.camera.color_mul[0], c.red) << c.model;
        EXPECT_EQ(job.camera.color_mul[1], 1.0) << c.model;
        EXPECT_EQ(job.camera.color_mul[2], c.blue) << c.model;
    }
}

TEST_F(Identify, FourColourCameraGetsTheMatrixOfItsScaledMultipliers) {
    options.red_scaling = 1.1;
    options.blue_scaling = 0.9;
    ASSERT_TRUE(identify(canon("Canon PowerShot G1")));
    // Kept aside because the matrix in the job is about to be cleared and computed again.
    double built[3][4];
    std::memcpy(built, job.camera.cmyg_matrix, sizeof built);
    // Sets the scaled multipliers by hand, so the second matrix does not depend on identification
    // having applied the scaling. Green stays as identification left it.
    job.camera.color_mul[0] = 1.469 * 1.1;
    job.camera.color_mul[2] = 1.327 * 0.9;
    std::memset(job.camera.cmyg_matrix, 0, sizeof job.camera.cmyg_matrix);
    compute_cmyg_matrix(job.camera);
    EXPECT_EQ(std::memcmp(built, job.camera.cmyg_matrix, sizeof built), 0);
    // Two matrices left at zero would also compare equal; this rules that out.
    EXPECT_NE(built[0][0], 0.0);
}

// The G1 has four colours and fills the matrix. The S30 has three, so the G1's values must still
// be there afterwards, neither cleared nor rebuilt from the S30's multipliers.
TEST_F(Identify, ThreeColourCameraLeavesTheMatrixAlone) {
    ASSERT_TRUE(identify(canon("Canon PowerShot G1")));
    double four_colour[3][4];
    std::memcpy(four_colour, job.camera.cmyg_matrix, sizeof four_colour);
    ASSERT_TRUE(identify(canon("Canon PowerShot S30")));
    EXPECT_EQ(std::memcmp(four_colour, job.camera.cmyg_matrix, sizeof four_colour), 0);
}

TEST_F(Identify, CiffFileIsLeftAtTheStartOfTheHeap) {
    // The heap begins where the header ends. With two lengths, code that assumed a fixed start at
    // 26 would fail the second round.
    for (std::uint32_t header_length : {26u, 40u}) {
        testing::ciff_layout layout;
        layout.header_length = header_length;
        // These bytes come first in the heap, so reading 0x5a next shows where the input was left.
        layout.raw = {0x5a, 0x17};
        layout.root = {{0x300a, {}, {testing::make_and_model_entry("Canon", "Canon PowerShot A50")}}};
        ASSERT_TRUE(identify(testing::write_ciff(layout)));
        EXPECT_EQ(job.input.get_byte(), 0x5a) << header_length;
    }
}

struct refused_case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    status_code refusal;
};

// Builds a well-formed file that never names its camera: a TIFF whose only entry is SubIFDs, or a
// CIFF file that has sensor information but no make and model. Both count as an unknown format,
// not as an unsupported camera.
std::vector<std::uint8_t> without_model(bool ciff) {
    if (!ciff) {
        byte_image file(false);
        testing::write_tiff(file, {{8, {{330, 4, 1, 64}}}});
        return file.data;
    }
    testing::ciff_layout layout;
    layout.root = {{0x300b, {}, {testing::sensor_info_entry(100, 80, false)}}};
    return testing::write_ciff(layout);
}

// Cuts the bytes to `length`, or pads them with zeros if there are fewer.
std::vector<std::uint8_t> with_tail(std::vector<std::uint8_t> bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

// Overwrites the header length, which follows the two-byte order mark, in an otherwise good G1
// file. 0x7ffffff0 puts the heap far past the end; 0xfffffff0 is -16 when taken as a signed 32-bit
// number.
std::vector<std::uint8_t> with_header_length(std::uint32_t header_length) {
    byte_image file(false);
    file.data = canon("Canon PowerShot G1");
    file.u32(2, header_length);
    return file.data;
}

constexpr status_code unknown = status_code::unknown_format;
constexpr status_code unsupported = status_code::unsupported_camera;

TEST_F(Identify, RefusedFilesSayWhy) {
    byte_image signature_cut_short(false);
    testing::put_ciff_header(signature_cut_short, 26);
    // The cases fall into two groups. Files whose format or model cannot be found are unknown,
    // while a model that was read but does not match a supported name exactly, in length and in
    // case, is unsupported. The EOS-1D has a status of its own.
    const refused_case cases[] = {
        {"jpeg", {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0}, unknown},
        {"empty", {}, unknown},
        {"one_byte", {'I'}, unknown},
        {"tiff_without_model", without_model(false), unknown},
        {"ciff_without_make_and_model", without_model(true), unknown},
        {"signature_cut_short", with_tail(signature_cut_short.data, 12), unknown},
        {"ciff_heap_beyond_the_file", with_header_length(0x7ffffff0), unknown},
        {"ciff_heap_before_the_file", with_header_length(0xfffffff0), unknown},
        {"tiff_with_43", [] {
             auto bytes = nikon("NIKON D1X");
             // Byte 2 is the low byte of the little-endian 42 that marks a TIFF file, so the rest
             // of the file stays a valid D1X.
             bytes[2] = 43;
             return bytes;
         }(), unknown},
        {"nikon_d1_without_blank", nikon("NIKON D1"), unsupported},
        {"g1_with_more_characters", canon("Canon PowerShot G1X"), unsupported},
        {"lower_case_model", canon("canon powershot g1"), unsupported},
        {"eos_1d", canon("Canon EOS-1D"), status_code::eos_1d_refused},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planted afresh for each case: no supported camera is 77 high, so any write to the
        // description by a refused file would show.
        job.camera.height = 77;
        job.camera.loader = g2_read_crw;
        EXPECT_FALSE(identify(c.bytes));
        EXPECT_EQ(result.code(), c.refusal);
        EXPECT_EQ(result.outcome(), file_outcome::skipped);
        // A refused file leaves the camera description as it was.
        EXPECT_EQ(job.camera.height, 77);
        EXPECT_EQ(job.camera.loader, g2_read_crw);
    }
}

TEST_F(Identify, UnsupportedModelOfSixtyFourCharactersIsKeptWhole) {
    // Longer than the 64 characters that are kept, so the test covers both the cut and a name that
    // fills the space completely.
    const std::string long_model(80, 'x');
    EXPECT_FALSE(identify(nikon(long_model)));
    EXPECT_EQ(result.code(), status_code::unsupported_camera);
    EXPECT_EQ(model(), std::string(64, 'x'));
}

TEST_F(Identify, UnopenableFileCarriesTheSystemError) {
    EXPECT_FALSE(identify_path((dir_ / "missing.crw").string()));
    EXPECT_EQ(result.code(), status_code::input_not_opened);
    EXPECT_EQ(result.system_error(), ENOENT);
    // A directory must be refused as well, with its own system error and not the ENOENT of the
    // call before.
    EXPECT_FALSE(identify_path(dir_.path().string()));
    EXPECT_EQ(result.system_error(), EISDIR);
    // Nothing of an earlier input is left to read.
    EXPECT_EQ(job.input.size(), 0);
    EXPECT_EQ(job.input.get_byte(), -1);
}

TEST_F(Identify, EveryFileStartsFromTheDefaults) {
    // The doubled red must not appear in the checks below: a refused file gets the plain 1.592,
    // which shows that scaling is applied only once a camera is accepted.
    options.red_scaling = 2.0;
    ASSERT_TRUE(identify(nikon("NIKON D1X")));
    // The D60 differs from the defaults in clip_max, colour count and multipliers, so their reset
    // can be seen.
    ASSERT_TRUE(identify(canon("Canon EOS D60")));
    ASSERT_EQ(job.camera.clip_max, 16000);
    // A refused file still resets what every camera starts from.
    EXPECT_FALSE(identify({0xff, 0xd8}));
    EXPECT_EQ(job.camera.color_mul[0], 1.592);
    EXPECT_EQ(job.camera.color_mul[1], 1.0);
    EXPECT_EQ(job.camera.color_mul[2], 1.261);
    EXPECT_EQ(job.camera.clip_max, 16384);
    EXPECT_EQ(job.camera.color_count, 4);
    EXPECT_EQ(job.camera.ff_stuffing, 1);
    // The height is not among the values reset, so it is still the D60's.
    EXPECT_EQ(job.camera.height, 2056);
    // A file that cannot even be opened does too.
    ASSERT_TRUE(identify(nikon("NIKON D1X")));
    EXPECT_FALSE(identify_path((dir_ / "missing.crw").string()));
    EXPECT_EQ(job.camera.ff_stuffing, 1);
    EXPECT_EQ(job.camera.color_count, 4);
}

TEST_F(Identify, SensorSizeAndSubIfdOffsetCarryOverToLaterFiles) {
    testing::canon_file_options with_sensor;
    with_sensor.sensor_size = std::make_pair(std::uint16_t{2224}, std::uint16_t{1456});
    ASSERT_TRUE(identify(testing::canon_file("Canon EOS D30", {}, with_sensor)));
    // This file has no sensor information, so the 2224 by 1456 of the file before must remain.
    ASSERT_TRUE(identify(canon("Canon EOS D30")));
    EXPECT_EQ(job.camera.sensor_width, 2224);
    EXPECT_EQ(job.camera.sensor_height, 1456);
    ASSERT_TRUE(identify(nikon("NIKON D1X", false, 1234)));
    EXPECT_EQ(job.camera.sensor_width, 2224);
    EXPECT_EQ(job.camera.sensor_height, 1456);
    ASSERT_TRUE(identify(canon("Canon PowerShot G2")));
    EXPECT_EQ(job.camera.sub_ifd_offset, 1234);
    // No SubIFDs entry this time; the offset from the D1X two files earlier stays.
    ASSERT_TRUE(identify(nikon("NIKON D1H")));
    EXPECT_EQ(job.camera.sub_ifd_offset, 1234);
}

// Only the first byte of the model is cleared per file: a model cut short by the
// end of the next file is completed by the previous file's characters.
TEST_F(Identify, ModelTailCarriesOverFromThePreviousFile) {
    // Leaves the '1' of "G1" at index 17 of the stored model.
    ASSERT_TRUE(identify(canon("Canon PowerShot G1")));
    byte_image file(false);
    // The count of 17 covers "Canon PowerShot G" without a NUL, and the file ends at offset 117,
    // right after the G. Indexes 0 to 16 are overwritten and the old '1' completes the name.
    testing::write_tiff(file, {{8, {{272, 2, 17, 100}}}});
    const std::string cut = "Canon PowerShot G";
    file.bytes(100, std::vector<std::uint8_t>(cut.begin(), cut.end()));
    ASSERT_TRUE(identify(file.data));
    EXPECT_EQ(model(), "Canon PowerShot G1");
    EXPECT_EQ(job.camera.loader, g1_read_crw);
}

}  // namespace
}  // namespace rawvane
