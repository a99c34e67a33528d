#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/loaders.h"
#include "support/ps600_encoder.h"
#include "support/uncompressed_canon_files.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using Pro70Loader = testing::conversion_fixture;

using testing::sensor_array;
using testing::uncompressed_canon_camera;
using testing::powershot_600;
using testing::powershot_a5;
using testing::powershot_a50;
using testing::powershot_pro70;

// Where identification leaves the stream: the end of a 26-byte CIFF header.
constexpr std::size_t data_start = 26;
// Marks a sample the check skips (one cut in half by a truncated file).
constexpr std::uint16_t unknown_sample = 0xFFFF;

raw_loader loader_of(const uncompressed_canon_camera& model) {
    std::string name = model.model;
    if (name == powershot_600.model) return ps600_read_crw;
    if (name == powershot_a5.model) return a5_read_crw;
    if (name == powershot_a50.model) return a50_read_crw;
    return pro70_read_crw;
}

struct loaded_raw {
    std::vector<std::array<std::uint16_t, 4>> pixels;
    int width = 0;
    std::int32_t black = 0;
    std::int64_t end_position = 0;

    const std::array<std::uint16_t, 4>& at(int row, int col) const {
        return pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col)];
    }
};

// Runs the camera's loader as the driver would after identifying a file whose
// heap starts with `raw`; `black` is what the driver left in `camera.black`.
// The loader must return `expected`: ok, or cut short when the file ends before its records do.
loaded_raw load(conversion& job, const uncompressed_canon_camera& model, const std::vector<std::uint8_t>& raw,
                std::int32_t black = 0, status_code expected = status_code::ok) {
    std::vector<std::uint8_t> file(data_start, 0);
    file.insert(file.end(), raw.begin(), raw.end());
    job.camera.height = model.height;
    job.camera.width = model.width;
    job.camera.cfa_pattern = model.cfa_pattern;
    job.camera.black = black;
    job.input.open_memory(file);
    job.input.seek(data_start);
    std::size_t count = static_cast<std::size_t>(model.height) * static_cast<std::size_t>(model.width);
    job.image = static_cast<pixel*>(std::calloc(count == 0 ? 1 : count, sizeof(pixel)));

    EXPECT_EQ(loader_of(model)(job).code(), expected);

    loaded_raw result;
    result.width = model.width;
    result.black = job.camera.black;
    result.end_position = job.input.tell();
    for (std::size_t i = 0; i < count; ++i) result.pixels.push_back({job.image[i][0], job.image[i][1], job.image[i][2], job.image[i][3]});
    std::free(job.image);
    job.image = nullptr;
    job.input.close();
    return result;
}

// The first pixel that is not the sensor sample x 16 in its mosaic colour and
// 0 elsewhere, or "" when every pixel is; columns beyond the sensor row must be 0.
std::string scene_mismatch(const conversion& job, const loaded_raw& loaded, const sensor_array& sensor, int height) {
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < loaded.width; ++c) {
            std::uint16_t sample = c < sensor.samples_per_row ? sensor.at(r, c) : 0;
            if (sample == unknown_sample) continue;
            std::array<std::uint16_t, 4> expected{};
            expected[static_cast<std::size_t>(job.camera.cfa_color(r, c))] = static_cast<std::uint16_t>(sample * 16);
            if (loaded.at(r, c) != expected) {
                std::ostringstream text;
                text << "pixel (" << r << ", " << c << ") holds " << loaded.at(r, c)[0] << ' ' << loaded.at(r, c)[1]
                     << ' ' << loaded.at(r, c)[2] << ' ' << loaded.at(r, c)[3] << ", expected sample " << sample
                     << " in channel " << job.camera.cfa_color(r, c);
                return text.str();
            }
        }
    }
    return "";
}

std::string camera_name(const ::testing::TestParamInfo<const uncompressed_canon_camera*>& info) {
    return info.param->name;
}

class UncompressedCanonLoader : public testing::conversion_fixture_with_param<const uncompressed_canon_camera*> {};

TEST_P(UncompressedCanonLoader, SceneComesBackAndTrailingBytesStayUnread) {
    const auto& model = *GetParam();
    auto sensor = testing::camera_scene(model, 0);
    auto raw = testing::pack_sensor(model, sensor);
    ASSERT_EQ(raw.size(), model.raw_size());
    raw.insert(raw.end(), 64, 0xFF);

    auto loaded = load(job, model, raw);

    EXPECT_EQ(scene_mismatch(job, loaded, sensor, model.height), "");
    EXPECT_EQ(loaded.end_position, static_cast<std::int64_t>(data_start + model.raw_size()));
    EXPECT_EQ(loaded.black, 0);
}

// Records that end with the file are whole; one byte less and the file is cut short.
TEST_P(UncompressedCanonLoader, RecordsEndingWithTheFileAreWholeAndOneByteLessIsCutShort) {
    const auto& model = *GetParam();
    auto raw = testing::pack_sensor(model, testing::camera_scene(model, 0));
    load(job, model, raw);
    raw.pop_back();
    load(job, model, raw, 0, status_code::data_cut_short);
}

TEST_P(UncompressedCanonLoader, EmptyRawDataGivesAnEmptyImage) {
    const auto& model = *GetParam();
    sensor_array zeros(model.height, model.samples_per_row);
    auto loaded = load(job, model, {}, 0, status_code::data_cut_short);
    EXPECT_EQ(scene_mismatch(job, loaded, zeros, model.height), "");
    EXPECT_EQ(loaded.black, 0);
}

INSTANTIATE_TEST_SUITE_P(Cameras, UncompressedCanonLoader, ::testing::ValuesIn(testing::uncompressed_canon_cameras),
                         camera_name);

// A file cut short: what was read is exact, a group cut in half is not
// checked, and everything after the cut is 0 (not left over from an earlier row).
class TruncatedUncompressedCanon
    : public testing::conversion_fixture_with_param<std::tuple<const uncompressed_canon_camera*, std::size_t>> {};

TEST_P(TruncatedUncompressedCanon, ReadPartIsExactAndTheRestIsZero) {
    const auto& model = *std::get<0>(GetParam());
    // The cut lies in the middle record, `std::get<1>` bytes into it.
    std::size_t middle = static_cast<std::size_t>(model.height / 2);
    std::size_t cut = middle * model.bytes_per_row() + std::get<1>(GetParam());
    auto sensor = testing::camera_scene(model, 64);
    auto raw = testing::pack_sensor(model, sensor);
    raw.resize(cut);

    sensor_array expected = sensor;
    auto order = testing::rows_in_file_order(model);
    for (std::size_t record = 0; record < order.size(); ++record) {
        for (int c = 0; c < model.samples_per_row; ++c) {
            std::size_t group_start = record * model.bytes_per_row() + static_cast<std::size_t>(c / 8) * 10;
            std::uint16_t& sample = expected.at(order[record], c);
            if (group_start >= cut) sample = 0;
            else if (group_start + 10 > cut) sample = unknown_sample;
        }
    }

    speed.threads = 1;
    const auto loaded = load(job, model, raw, 0, status_code::data_cut_short);
    EXPECT_EQ(scene_mismatch(job, loaded, expected, model.height), "");
    // Loaded again, in bands on several threads: nothing is left over from the
    // first load, and the bands fill the rest as one thread does.
    for (int threads : {2, 5}) {
        speed.threads = threads;
        EXPECT_EQ(load(job, model, raw, 0, status_code::data_cut_short).pixels, loaded.pixels)
            << "on " << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, TruncatedUncompressedCanon,
    ::testing::Combine(::testing::ValuesIn(testing::uncompressed_canon_cameras),
                       ::testing::Values(std::size_t{0}, std::size_t{40}, std::size_t{43})),
    [](const auto& test_case) {
        return std::string(std::get<0>(test_case.param)->name) + "At" + std::to_string(std::get<1>(test_case.param));
    });

struct black_case {
    const char* name;
    const uncompressed_canon_camera* model;
    std::uint16_t masked;
    int masked_zeros;  // masked samples of row 0 set to 0 instead
    std::int32_t black;
};

const black_case black_cases[] = {
    {"A5AllSixtyFour", &powershot_a5, 64, 0, 1024},
    {"A5AllZero", &powershot_a5, 0, 0, 0},
    {"A50SumEqualsDivisor", &powershot_a50, 1, 0, 16},
    {"A50SumOneShortDropsRemainder", &powershot_a50, 1, 1, 15},
    {"A50AllMaximum", &powershot_a50, 1023, 0, 16368},
    {"Ps600AllSixtyFour", &powershot_600, 64, 0, 1024},
    {"Ps600AllZero", &powershot_600, 0, 0, 0},
    {"Ps600SumOneShortDropsRemainder", &powershot_600, 1, 1, 15},
    {"Pro70HasNoMaskedColumns", &powershot_pro70, 1023, 0, 0},
};

class MaskedColumnBlack : public testing::conversion_fixture_with_param<black_case> {};

TEST_P(MaskedColumnBlack, AverageOnTheWorkingScale) {
    const auto& test = GetParam();
    auto sensor = testing::camera_scene(*test.model, test.masked);
    for (int k = 0; k < test.masked_zeros; ++k) sensor.at(0, test.model->width + k) = 0;
    EXPECT_EQ(load(job, *test.model, testing::pack_sensor(*test.model, sensor)).black, test.black);
}

INSTANTIATE_TEST_SUITE_P(Black, MaskedColumnBlack, ::testing::ValuesIn(black_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Pro70Loader, LeavesBlackAsTheDriverSetIt) {
    auto sensor = testing::camera_scene(powershot_pro70, 0);
    EXPECT_EQ(load(job, powershot_pro70, testing::pack_sensor(powershot_pro70, sensor), 4321).black, 4321);
}

// Rows of other sizes than the camera table's: the loop follows the current
// width and height and never divides by zero or writes outside a row.
struct dimension_case {
    const char* name;
    int height;
    int width;
};

const dimension_case dimension_cases[] = {
    {"ImageAsWideAsTheRow", 6, 992},
    {"ImageWiderThanTheRow", 6, 1000},
    {"NoRows", 0, 960},
    {"OneRow", 1, 960},
};

class A5Dimensions : public testing::conversion_fixture_with_param<dimension_case> {};

TEST_P(A5Dimensions, FollowsTheCurrentImageSize) {
    uncompressed_canon_camera model = powershot_a5;
    model.height = GetParam().height;
    model.width = GetParam().width;
    auto sensor = testing::camera_scene(model, 64);
    auto loaded = load(job, model, testing::pack_sensor(model, sensor));
    EXPECT_EQ(scene_mismatch(job, loaded, sensor, model.height), "");
    EXPECT_EQ(loaded.end_position, static_cast<std::int64_t>(data_start + model.raw_size()));
    EXPECT_EQ(loaded.black, model.width < model.samples_per_row && model.height > 0 ? 1024 : 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, A5Dimensions, ::testing::ValuesIn(dimension_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

struct row_order_case {
    const char* name;
    int height;
    std::vector<std::pair<int, int>> record_to_row;
};

const row_order_case row_order_cases[] = {
    {"CameraHeight", 613, {{0, 0}, {1, 2}, {306, 612}, {307, 1}, {612, 611}}},
    {"OddHeight", 5, {{0, 0}, {1, 2}, {2, 4}, {3, 1}, {4, 3}}},
    {"EvenHeight", 4, {{0, 0}, {1, 2}, {2, 1}, {3, 3}}},
    {"OneRow", 1, {{0, 0}}},
};

class Ps600RowOrder : public testing::conversion_fixture_with_param<row_order_case> {};

TEST_P(Ps600RowOrder, EvenRowsFirstThenOddRows) {
    uncompressed_canon_camera model = powershot_600;
    model.height = GetParam().height;
    // Every sample of record n is n + 1, so each image row tells which record filled it.
    std::vector<std::uint8_t> raw;
    for (int record = 0; record < model.height; ++record) {
        std::vector<std::uint16_t> samples(static_cast<std::size_t>(model.samples_per_row),
                                           static_cast<std::uint16_t>(record + 1));
        auto bytes = testing::pack_ps600_record(samples);
        raw.insert(raw.end(), bytes.begin(), bytes.end());
    }
    auto loaded = load(job, model, raw);
    for (auto [record, row] : GetParam().record_to_row) {
        for (int col : {0, 1, model.width - 1}) {
            EXPECT_EQ(loaded.at(row, col)[static_cast<std::size_t>(job.camera.cfa_color(row, col))], (record + 1) * 16)
                << "record " << record << ", row " << row << ", column " << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, Ps600RowOrder, ::testing::ValuesIn(row_order_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
