#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/status.h"
#include "common/input_file.h"
#include "common/state.h"
#include "decode/huffman_tree.h"
#include "decode/loaders.h"
#include "identify/identify.h"
#include "support/cli.h"
#include "support/compressed_canon_files.h"
#include "support/memory_input.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using CompressedLoaderFamily = testing::conversion_fixture;
using EosLoader = testing::conversion_fixture;

using testing::compressed_canon_camera;
using testing::compressed_sensor;
using place = compressed_canon_camera::place;

raw_loader loader_of(const compressed_canon_camera& c) {
    if (c.low_bits) return d30_read_crw;
    if (c.sensor_width == 1944) return pro90_read_crw;
    return c.sensor_width == 2144 ? g1_read_crw : g2_read_crw;
}

struct loaded {
    std::vector<std::array<std::uint16_t, 4>> pixels;
    std::int32_t black = 0;
    status loaded_status;
};

// Runs `loader` as the driver does: over a zeroed image of the camera's size, black set to 0.
loaded load_image(conversion& job, raw_loader loader) {
    const std::size_t count = static_cast<std::size_t>(job.camera.height) * static_cast<std::size_t>(job.camera.width);
    job.image = static_cast<pixel*>(std::calloc(count, sizeof(pixel)));
    job.camera.black = 0;
    loaded result;
    result.loaded_status = loader(job);
    result.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) result.pixels[i][k] = job.image[i][k];
    result.black = job.camera.black;
    std::free(job.image);
    job.image = nullptr;
    return result;
}

// The camera's loader over `file` (the raw data at offset 26), with
// `sensor_width` and `sensor_height` as the file's entry gave them.
loaded run_loader(conversion& job, const compressed_canon_camera& c, std::vector<std::uint8_t> file, int table_set,
                  std::int32_t sensor_width, std::int32_t sensor_height) {
    job.camera.height = c.height;
    job.camera.width = c.width;
    job.camera.cfa_pattern = c.cfa_pattern;
    job.camera.sensor_width = sensor_width;
    job.camera.sensor_height = sensor_height;
    job.camera.trees = canon_tables(static_cast<std::uint32_t>(table_set));
    testing::memory_input input(job, std::move(file), true);
    return load_image(job, loader_of(c));
}

std::vector<std::uint8_t> file_of(const compressed_canon_camera& c, const compressed_sensor& sensor, int table_set,
                                  testing::ac_coding coding = testing::ac_coding::alternating) {
    std::vector<std::uint8_t> file(26, 0);
    auto raw = testing::compressed_raw(c, sensor, {table_set, coding, false});
    file.insert(file.end(), raw.begin(), raw.end());
    return file;
}

loaded load(conversion& job, const compressed_canon_camera& c, const compressed_sensor& sensor, int table_set) {
    return run_loader(job, c, file_of(c, sensor, table_set), table_set, c.sensor_width, c.sensor_height());
}

int scale_of(const compressed_canon_camera& c) { return c.low_bits ? 4 : 16; }

// Every image sample in its mosaic channel on the 14-bit scale, nothing in
// the other channels, and black the average masked sample.
void expect_scene(const conversion& job, const compressed_canon_camera& c, const compressed_sensor& sensor, const loaded& result) {
    std::int64_t masked_sum = 0;
    std::int64_t masked_count = 0;
    for (int r = 0; r < c.sensor_height(); ++r) {
        for (int k = 0; k < c.sensor_width; ++k) {
            const int value = testing::sample_value(c, sensor, r, k);
            const place where = c.classify(r, k);
            if (where == place::masked) {
                masked_sum += value;
                ++masked_count;
            }
            if (where != place::image) continue;
            const int row = r - c.top;
            const int col = k - c.left;
            const auto& got = result.pixels[static_cast<std::size_t>(row) * c.width + col];
            for (int channel = 0; channel < 4; ++channel) {
                const int expected = channel == job.camera.cfa_color(row, col) ? value * scale_of(c) : 0;
                ASSERT_EQ(got[channel], expected) << "pixel " << row << "," << col << " channel " << channel;
            }
        }
    }
    EXPECT_EQ(result.black, masked_sum * scale_of(c) / masked_count);
    EXPECT_TRUE(result.loaded_status.is_ok());
}

struct scene_case {
    const compressed_canon_camera* camera;
    int height;
    int table_set;
};

class CompressedLoader : public testing::conversion_fixture_with_param<scene_case> {
protected:
    compressed_canon_camera shorter() const {
        return testing::with_height(*GetParam().camera, GetParam().height);
    }
};

TEST_P(CompressedLoader, StoresTheSceneAndAveragesTheMask) {
    const auto c = shorter();
    job.camera.cfa_pattern = c.cfa_pattern;
    const std::uint16_t masked = c.low_bits ? 100 : 64;
    auto sensor = testing::compressed_scene(c, masked);
    auto result = load(job, c, sensor, GetParam().table_set);
    expect_scene(job, c, sensor, result);
    EXPECT_EQ(result.black, c.low_bits ? 400 : 1024);
}

TEST_P(CompressedLoader, BlackOfVaryingMaskedSamples) {
    const auto c = shorter();
    auto sensor = testing::compressed_scene(c, 0);
    for (int r = 0; r < c.sensor_height(); ++r)
        for (int k = 0; k < c.sensor_width; ++k)
            if (c.classify(r, k) == place::masked) {
                const int value = (r * 13 + k * 7) % 200;
                sensor.stream.at(r, k) = static_cast<std::uint16_t>(c.low_bits ? value >> 2 : value);
                if (c.low_bits) sensor.low.at(r, k) = static_cast<std::uint16_t>(value & 3);
            }
    expect_scene(job, c, sensor, load(job, c, sensor, GetParam().table_set));
}

TEST_P(CompressedLoader, AllZeroMaskLeavesBlackAtZero) {
    const auto c = shorter();
    auto sensor = testing::compressed_scene(c, 0);
    auto result = load(job, c, sensor, GetParam().table_set);
    EXPECT_EQ(result.black, 0);
}

// A stream value with bits above the low 10 counts as its low 10 bits, stored
// or masked. Its chain neighbours are set so that the differences stay codable.
void put_high_sample(compressed_sensor& sensor, int row, int col) {
    sensor.stream.at(row, col) = 0x47F;
    if (col >= 2) sensor.stream.at(row, col - 2) = 551;
    if (col + 2 < sensor.stream.samples_per_row) sensor.stream.at(row, col + 2) = 600;
}

TEST_P(CompressedLoader, BitsAboveTenAreDropped) {
    const auto c = shorter();
    auto sensor = testing::compressed_scene(c, 64);
    put_high_sample(sensor, c.top, c.left);       // pixel (0, 0)
    put_high_sample(sensor, c.top + 1, 0);        // masked at the start of an image row
    if (c.low_bits) sensor.low.at(c.top, c.left) = 2;
    auto result = load(job, c, sensor, GetParam().table_set);
    expect_scene(job, c, sensor, result);
    EXPECT_EQ(result.pixels[0][job.camera.cfa_color(0, 0)], c.low_bits ? 2040 : 2032);
}

TEST_P(CompressedLoader, NoUsableSensorWidthRefusesTheFile) {
    const auto c = shorter();
    auto file = file_of(c, testing::compressed_scene(c, 64), GetParam().table_set);
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "no sensor width is known for its compressed data"},
        {-1, "no sensor width is known for its compressed data"},
        {65536, "its sensor width is out of range"},
    };
    for (auto [width, reason] : cases) {
        auto result = run_loader(job, c, file, GetParam().table_set, width, c.sensor_height());
        ASSERT_EQ(result.loaded_status.code(), status_code::not_convertible) << width;
        EXPECT_STREQ(result.loaded_status.detail(), reason);
        EXPECT_EQ(result.black, 0);
        for (const auto& p : result.pixels) ASSERT_EQ(p, (std::array<std::uint16_t, 4>{})) << "nothing decoded";
    }
}

// Sizes from another file or a damaged entry: wrong pictures (and, on the
// EOS loader, a black level taken over whatever the margin rule calls masked),
// but nothing outside the scratch rows or the image is touched
// (AddressSanitizer watches), nothing overflows and the loader ends quickly.
TEST_P(CompressedLoader, ForeignSensorSizesStayInBounds) {
    const auto c = shorter();
    auto file = file_of(c, testing::compressed_scene(c, 64), GetParam().table_set);
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {1, c.sensor_height()},  {15, 7},          {17, 65535},      {2144, 1560},
        {3152, 65535},           {65535, 0},        {65535, 64},      {c.sensor_width, 65535},
        {c.sensor_width, 1},     {2224, 3},         {2224, -8},       {3152, INT32_MAX},
    };
    for (auto [width, height] : sizes) {
        auto result = run_loader(job, c, file, GetParam().table_set, width, height);
        EXPECT_TRUE(result.loaded_status.has_picture()) << width << "x" << height;
        EXPECT_GE(result.black, 0) << width << "x" << height;
    }
}

// A stream cut short goes on as one bits: every call is still decoded, and the
// loader says that the file ended too soon.
TEST_P(CompressedLoader, ShortStreamStillFillsEveryGroup) {
    const auto c = shorter();
    auto file = file_of(c, testing::compressed_scene(c, 64), GetParam().table_set);
    const std::size_t stream_start =
        540 + (c.low_bits ? static_cast<std::size_t>(c.sensor_width) * c.sensor_height() / 4 : 0);
    for (std::size_t keep : {std::size_t{0}, std::size_t{26}, stream_start, stream_start + 1000, file.size() - 3}) {
        auto cut = file;
        cut.resize(std::min(keep, cut.size()));
        auto result = run_loader(job, c, cut, GetParam().table_set, c.sensor_width, c.sensor_height());
        EXPECT_EQ(result.loaded_status.code(), status_code::data_cut_short) << keep;
        EXPECT_LE(result.black, 16380);
    }
}

// The stream ends the file: the decoder's look ahead past the end is no damage,
// but without the last byte that holds code bits the file is cut short. A 0x00
// stuffed after a final 0xFF carries nothing, so it may go too. Each way of
// decoding counts alike: the tree walk, the table, and the whole sensor's
// stream in segments on several threads.
TEST_P(CompressedLoader, StreamEndingWithTheFileIsWholeAndOneDataByteLessIsCutShort) {
    for (const compressed_canon_camera& c : {shorter(), *GetParam().camera}) {
        auto file = file_of(c, testing::compressed_scene(c, 64), GetParam().table_set);
        const bool stuffed_end = file[file.size() - 2] == 0xFF && file.back() == 0x00;
        for (int dropped = 0; dropped <= (stuffed_end ? 2 : 1); ++dropped) {
            auto cut = file;
            cut.resize(file.size() - static_cast<std::size_t>(dropped));
            const bool data_left_out = dropped > (stuffed_end ? 1 : 0);
            for (auto [tables, threads] : {std::pair{false, 1}, std::pair{true, 1}, std::pair{true, 4}}) {
                speed.huffman_tables = tables;
                speed.threads = threads;
                auto result = run_loader(job, c, cut, GetParam().table_set, c.sensor_width, c.sensor_height());
                EXPECT_EQ(result.loaded_status.code(), data_left_out ? status_code::data_cut_short : status_code::ok)
                    << c.height << " rows, " << dropped << " bytes dropped, tables " << tables << ", threads "
                    << threads;
            }
        }
    }
}

std::string scene_case_name(const ::testing::TestParamInfo<scene_case>& info) {
    return std::string(info.param.camera->name) + "Set" + std::to_string(info.param.table_set);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressedLoader,
                         ::testing::Values(scene_case{&testing::powershot_pro90, 16, 0},
                                           scene_case{&testing::powershot_g1, 6, 1},
                                           scene_case{&testing::powershot_s30, 6, 2},
                                           scene_case{&testing::powershot_g2, 16, 2},
                                           scene_case{&testing::powershot_s40, 8, 0},
                                           scene_case{&testing::eos_d30, 10, 1},
                                           scene_case{&testing::eos_d60, 8, 2}),
                         scene_case_name);

// The same stream read as a G1 and as an S30: the same samples in the same
// places, each in the channel its mosaic names.
TEST_F(CompressedLoaderFamily, G1AndS30DifferOnlyInTheChannel) {
    const auto g1 = testing::with_height(testing::powershot_g1, 4);
    const auto s30 = testing::with_height(testing::powershot_s30, 4);
    auto sensor = testing::compressed_scene(g1, 64);
    auto from_g1 = load(job, g1, sensor, 0);
    auto from_s30 = load(job, s30, sensor, 0);
    for (int row = 0; row < g1.height; ++row)
        for (int col = 0; col < g1.width; ++col) {
            const auto& a = from_g1.pixels[static_cast<std::size_t>(row) * g1.width + col];
            const auto& b = from_s30.pixels[static_cast<std::size_t>(row) * g1.width + col];
            job.camera.cfa_pattern = g1.cfa_pattern;
            const int in_g1 = a[job.camera.cfa_color(row, col)];
            job.camera.cfa_pattern = s30.cfa_pattern;
            ASSERT_EQ(in_g1, b[job.camera.cfa_color(row, col)]) << row << "," << col;
        }
    EXPECT_EQ(from_g1.black, from_s30.black);
}

TEST_F(EosLoader, LowBitsJoinTheirSamples) {
    const auto c = testing::with_height(testing::eos_d30, 2);
    job.camera.cfa_pattern = c.cfa_pattern;
    auto sensor = testing::compressed_scene(c, 100);
    for (int j = 0; j < 4; ++j) {
        sensor.stream.at(c.top, c.left + j) = 100;
        sensor.low.at(c.top, c.left + j) = static_cast<std::uint16_t>(j);  // the byte 0xE4
    }
    auto result = load(job, c, sensor, 0);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(result.pixels[j][job.camera.cfa_color(0, j)], 1600 + 4 * j) << j;
}

// Groups below the last image row are decoded by no one's need: more of
// them in the file change nothing.
TEST_F(EosLoader, RowsBelowTheImageChangeNothing) {
    const auto c = testing::with_height(testing::eos_d60, 8);
    auto taller = c;
    taller.bottom += 40;
    auto sensor = testing::compressed_scene(c, 100);
    auto taller_sensor = testing::compressed_scene(taller, 100);
    auto result = load(job, c, sensor, 1);
    auto taller_result = load(job, taller, taller_sensor, 1);
    EXPECT_EQ(result.pixels, taller_result.pixels);
    EXPECT_EQ(result.black, taller_result.black);
}

// A sensor height that falls short of the image leaves the rows no group
// reaches at 0; black still divides by every image row.
TEST_F(EosLoader, ImageRowsNoGroupReachesStayZero) {
    const auto reached = testing::with_height(testing::eos_d30, 2);  // 8 sensor rows
    auto sensor = testing::compressed_scene(reached, 100);
    auto c = reached;
    c.height = 10;
    auto result = run_loader(job, c, file_of(reached, sensor, 0), 0, c.sensor_width, reached.sensor_height());
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < c.width; col += 97) {
            const auto& p = result.pixels[static_cast<std::size_t>(row) * c.width + col];
            const int sum = p[0] + p[1] + p[2] + p[3];
            if (row < 2)
                EXPECT_NE(sum, 0) << row << "," << col;
            else
                EXPECT_EQ(sum, 0) << row << "," << col;
        }
    EXPECT_EQ(result.black, 100 * 48 * 2 * 4 / (48 * 10));
}

// An unknown sensor width has no margin: black has no samples to average.
TEST_F(EosLoader, UnknownSensorWidthLeavesBlackAtZero) {
    auto c = testing::with_height(testing::eos_d30, 10);
    c.sensor_width = 2240;
    c.left = 0;
    c.top = 0;
    auto sensor = testing::compressed_scene(c, 100);
    auto result = load(job, c, sensor, 0);
    EXPECT_EQ(result.black, 0);
    job.camera.cfa_pattern = c.cfa_pattern;
    EXPECT_EQ(result.pixels[0][job.camera.cfa_color(0, 0)], testing::sample_value(c, sensor, 0, 0) * 4);
}

// Whole files as the cameras write them, identified from their model and
// sensor entries and loaded as the driver loads them (full height: the
// case's height is not used).
class IdentifiedFile : public testing::conversion_fixture_with_param<scene_case> {};

TEST_P(IdentifiedFile, LoadsTheSceneOnTheFourteenBitScale) {
    const auto& c = *GetParam().camera;
    job.camera.cfa_pattern = c.cfa_pattern;
    const std::uint16_t masked = c.low_bits ? 100 : 64;
    auto sensor = testing::compressed_scene(c, masked);
    testing::temp_dir dir;
    const auto path = dir / "shot.crw";
    testing::write_file(path, testing::make_compressed_canon_file(c, sensor, GetParam().table_set));
    job.camera.sensor_width = 0;
    ASSERT_TRUE(open_and_identify(job, path.c_str()).is_ok());
    ASSERT_EQ(job.camera.height, c.height);
    ASSERT_EQ(job.camera.width, c.width);
    auto result = load_image(job, job.camera.loader);
    job.input.close();
    expect_scene(job, c, sensor, result);
    EXPECT_EQ(result.black, c.low_bits ? 400 : 1024);
}

INSTANTIATE_TEST_SUITE_P(Cameras, IdentifiedFile,
                         ::testing::Values(scene_case{&testing::powershot_pro90, 0, 0},
                                           scene_case{&testing::powershot_g1, 0, 1},
                                           scene_case{&testing::powershot_s30, 0, 2},
                                           scene_case{&testing::powershot_g2, 0, 2},
                                           scene_case{&testing::powershot_s40, 0, 0},
                                           scene_case{&testing::eos_d30, 0, 1},
                                           scene_case{&testing::eos_d60, 0, 2}),
                         scene_case_name);

}  // namespace
}  // namespace rawvane
