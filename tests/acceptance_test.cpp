// The command line and the per-file messages as a user meets them: options
// are known by their second character, values are the next argument whatever
// it looks like and count by their leading decimal part, and every camera
// that measures black reports the average of its masked samples, remainder dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/acceptance_cameras.h"
#include "support/bit_writer.h"
#include "support/ciff_writer.h"
#include "support/cli.h"
#include "support/compressed_canon_files.h"
#include "support/uncompressed_canon_files.h"

namespace rawvane {
namespace {

namespace fs = std::filesystem;
using testing::run_rawvane;
using testing::temp_dir;

// Everything a run shows: status, both streams and the files it left beside its input.
struct observed_run {
    int status;
    std::string out;
    std::string err;
    std::map<std::string, std::string> outputs;

    bool operator==(const observed_run&) const = default;
};

std::ostream& operator<<(std::ostream& os, const observed_run& run) {
    os << "status " << run.status << ", " << run.out.size() << " bytes out, err:\n" << run.err << "outputs:";
    for (const auto& [name, bytes] : run.outputs) os << " " << name << " (" << bytes.size() << " bytes)";
    return os;
}

observed_run observe(std::vector<std::string> options) {
    static const auto file = testing::make_uncompressed_canon_file(testing::powershot_600, 40);
    temp_dir dir;
    testing::write_file(dir / "shot.crw", file);
    options.push_back("shot.crw");
    const auto result = run_rawvane(options, dir.path());
    observed_run run{result.status, result.out, result.err, {}};
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "shot.crw") run.outputs[name] = testing::read_file(entry.path());
    }
    return run;
}

struct spelling_case {
    const char* name;
    std::vector<std::string> spelled;
    std::vector<std::string> plain;
    bool plain_changes_the_result;  // so that the option is seen to act
};

void PrintTo(const spelling_case& c, std::ostream* out) { *out << c.name; }

class OptionSpelling : public ::testing::TestWithParam<spelling_case> {};

TEST_P(OptionSpelling, ActsLikeThePlainOption) {
    const auto& c = GetParam();
    const observed_run plain = observe(c.plain);
    EXPECT_EQ(plain.status, 0) << plain;
    EXPECT_EQ(observe(c.spelled), plain);
    if (c.plain_changes_the_result) {
        EXPECT_NE(plain, observe({}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionSpelling,
    ::testing::Values(
        // The characters after the recognised ones are ignored.
        spelling_case{"CatIsStandardOutput", {"-cat"}, {"-c"}, true},
        spelling_case{"TwoXIsPpm", {"-3", "-2x"}, {"-2"}, false},
        spelling_case{"SharpIsInterpolationMode", {"-sharp", "-1"}, {"-s", "-1"}, true},
        spelling_case{"BxIsBrightness", {"-bx", "2"}, {"-b", "2"}, true},
        spelling_case{"BwxIsBlackAndWhite", {"-bwx"}, {"-bw"}, true},
        spelling_case{"BogusIsThermal", {"-Bogus", "0"}, {"-B", "0"}, true},
        spelling_case{"LxIsLowLight", {"-Lx", "0"}, {"-L", "0"}, true},
        spelling_case{"GammaIsG", {"-gamma", "1.5"}, {"-g", "1.5"}, true},
        spelling_case{"RedIsR", {"-red", "2"}, {"-r", "2"}, true},
        spelling_case{"LbIsBlue", {"-lb", "2"}, {"-l", "2"}, true},
        // The first seven characters decide, so longer words that start so match.
        spelling_case{"Indoors", {"-indoors"}, {"-r", "0.7"}, true},
        spelling_case{"InsideOut", {"-insideout"}, {"-r", "0.7"}, true},
        spelling_case{"RedAfterIndoorWins", {"-indoor", "-r", "1.2"}, {"-r", "1.2"}, true},
        spelling_case{"LaterFormatWins", {"-3", "-4"}, {"-4"}, true},
        // Only the final writer matters for black and white.
        spelling_case{"PpmChosenLastAllowsBlackAndWhite", {"-3", "-2", "-bw"}, {"-bw"}, true},
        // A value is the next argument whatever it looks like, read by its leading decimal part.
        spelling_case{"ValueThatLooksLikeAnOption", {"-s", "-c"}, {"-s", "0"}, false},
        spelling_case{"GammaLeadingPart", {"-g", "1.5abc"}, {"-g", "1.5"}, true},
        spelling_case{"BrightnessSignAndExponent", {"-b", " +2e0x"}, {"-b", "2"}, true},
        spelling_case{"ThermalLeadingPart", {"-B", "0x7"}, {"-B", "0"}, true},
        spelling_case{"NoNumberIsZero", {"-l", "junk"}, {"-l", "0"}, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct black_case {
    const char* camera;
    int masked;  // on the camera's own sample scale; 16 on the 14-bit scale
};

void PrintTo(const black_case& c, std::ostream* out) { *out << c.camera; }

class MaskedSamples : public ::testing::TestWithParam<black_case> {};

// Every masked sample at the same value gives exactly that value back only if
// the divisor is the number of masked samples; one sample lower shows that the
// remainder is dropped.
TEST_P(MaskedSamples, AverageOnTheWorkingScaleIsSubtracted) {
    const auto& camera = testing::acceptance_camera_named(GetParam().camera);
    temp_dir dir;
    testing::scene_options even{GetParam().masked, false};
    testing::scene_options lower{GetParam().masked, true};
    testing::write_file(dir / "even.crw", testing::make_camera_scene_file(camera, even).bytes);
    testing::write_file(dir / "lower.crw", testing::make_camera_scene_file(camera, lower).bytes);
    const auto result = run_rawvane({"-s", "-1", "-3", "even.crw", "lower.crw"}, dir.path());
    EXPECT_EQ(result.status, 0);
    const std::string loading = std::string("Loading ") + camera.model + " image from ";
    EXPECT_EQ(result.err, loading + "even.crw...\nSubtracting thermal noise (16)...\nWriting data to even.psd...\n" +
                              loading + "lower.crw...\nSubtracting thermal noise (15)...\nWriting data to lower.psd...\n");
}

INSTANTIATE_TEST_SUITE_P(Cameras, MaskedSamples,
                         ::testing::Values(black_case{"PowerShot600", 1}, black_case{"PowerShotA5", 1},
                                           black_case{"PowerShotA50", 1}, black_case{"PowerShotPro90", 1},
                                           black_case{"PowerShotG1", 1}, black_case{"PowerShotG2", 1},
                                           black_case{"EOSD30", 4}, black_case{"EOSD60", 4}),
                         [](const auto& test_case) { return std::string(test_case.param.camera); });

// A compressed file without a decoder-table entry decodes with the trees the
// run last built. Before any were built every code reads as 0 without a bit
// taken, so every sample is the predictors' start value 512 and the masked
// border gives the same black level; after a file with table set 1 the same
// stream decodes as that file's did.
TEST(DecoderTrees, CarryOverToAFileWithoutTable) {
    const auto& camera = testing::powershot_g1;
    const auto sensor = testing::compressed_scene(camera, 64);
    const auto raw = testing::compressed_raw(camera, sensor, {1, testing::ac_coding::zero_runs, false});
    testing::canon_file_options options;
    options.sensor_size = {static_cast<std::uint16_t>(camera.sensor_width),
                           static_cast<std::uint16_t>(camera.sensor_height())};
    temp_dir dir;
    testing::write_file(dir / "first.crw", testing::canon_file(camera.model, raw, options));
    testing::write_file(dir / "later.crw", testing::canon_file(camera.model, raw, options));
    options.decoder_table = 1;
    testing::write_file(dir / "table.crw", testing::canon_file(camera.model, raw, options));

    const auto result = run_rawvane({"-s", "-1", "-3", "first.crw", "table.crw", "later.crw"}, dir.path());
    EXPECT_EQ(result.status, 0);
    const std::string loading = std::string("Loading ") + camera.model + " image from ";
    EXPECT_EQ(result.err, loading + "first.crw...\nSubtracting thermal noise (8192)...\nWriting data to first.psd...\n" +
                              loading + "table.crw...\nSubtracting thermal noise (1024)...\nWriting data to table.psd...\n" +
                              loading + "later.crw...\nSubtracting thermal noise (1024)...\nWriting data to later.psd...\n");
    const std::string first = testing::read_file(dir / "first.psd");
    ASSERT_EQ(first.size(), 40 + 6u * 2080 * 1542);
    EXPECT_EQ(first.find_first_not_of('\0', 40), std::string::npos) << "every sample minus black is 0";
    EXPECT_TRUE(testing::read_file(dir / "later.psd") == testing::read_file(dir / "table.psd"));
}

// The Nikon loader builds its tree into the pool of the Canon first-stage
// tree. A Canon file without a decoder-table entry that follows, in a run
// where no Canon table was built, decodes each block's first code with that
// tree (its values are difference lengths, run 0) and ends the block at once
// with the untouched all-zero second-stage pool. Here the first block carries
// +1 and every later one a zero difference, so every block starts one higher
// than the one before within its sensor row; the same samples written with
// table set 0 must give the same picture.
TEST(DecoderTrees, NikonTreeDecodesALaterCanonFileWithoutTable) {
    const auto& camera = testing::powershot_g1;
    const int row_length = camera.sensor_width;
    const std::size_t sample_count = static_cast<std::size_t>(row_length) * static_cast<std::size_t>(camera.sensor_height());
    const std::size_t blocks = sample_count / 64;

    testing::bit_writer nikon_codes(true);
    nikon_codes.put(0b1110, 4);  // a 1-bit difference
    nikon_codes.put(1, 1);       // of +1
    for (std::size_t b = 1; b < blocks; ++b) nikon_codes.put(0b11110, 5);  // a zero difference
    std::vector<std::uint8_t> raw(540 - 26, 0);
    const auto stream = nikon_codes.finish();
    raw.insert(raw.end(), stream.begin(), stream.end());

    testing::sensor_array samples(camera.sensor_height(), row_length);
    int predictors[2] = {512, 512};
    for (std::size_t i = 0; i < sample_count; ++i) {
        if (i % static_cast<std::size_t>(row_length) == 0) predictors[0] = predictors[1] = 512;
        if (i % 64 == 0) ++predictors[0];  // the running first difference, 1 from the first block on
        samples.samples[i] = static_cast<std::uint16_t>(predictors[i % 2]);
    }
    std::vector<std::uint8_t> reference_raw(540 - 26, 0);
    const auto reference_stream = testing::encode_canon_stream(samples.samples, row_length, {});
    reference_raw.insert(reference_raw.end(), reference_stream.begin(), reference_stream.end());

    testing::canon_file_options options;
    options.sensor_size = {static_cast<std::uint16_t>(row_length), static_cast<std::uint16_t>(camera.sensor_height())};
    temp_dir dir;
    testing::write_file(dir / "nikon.nef",
                        testing::make_camera_scene_file(testing::acceptance_camera_named("NikonD1H")).bytes);
    testing::write_file(dir / "mixed.crw", testing::canon_file(camera.model, raw, options));
    options.decoder_table = 0;
    testing::write_file(dir / "reference.crw", testing::canon_file(camera.model, reference_raw, options));

    const auto result = run_rawvane({"-s", "-1", "-3", "nikon.nef", "mixed.crw", "reference.crw"}, dir.path());
    EXPECT_EQ(result.status, 0);
    long masked_sum = 0;
    for (int r = 0; r < camera.sensor_height(); ++r)
        for (int c = 0; c < row_length; ++c)
            if (camera.classify(r, c) == testing::compressed_canon_camera::place::masked) masked_sum += samples.at(r, c);
    const std::string black = std::to_string(masked_sum * 16 / 108240);
    const std::string loading = std::string("Loading ") + camera.model + " image from ";
    EXPECT_EQ(result.err, "Loading NIKON D1H image from nikon.nef...\nWriting data to nikon.psd...\n" + loading +
                              "mixed.crw...\nSubtracting thermal noise (" + black + ")...\nWriting data to mixed.psd...\n" +
                              loading + "reference.crw...\nSubtracting thermal noise (" + black +
                              ")...\nWriting data to reference.psd...\n");
    EXPECT_TRUE(testing::read_file(dir / "mixed.psd") == testing::read_file(dir / "reference.psd"));
}

}  // namespace
}  // namespace rawvane
