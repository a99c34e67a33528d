#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "common/state.h"
#include "decode/loaders.h"
#include "support/bit_writer.h"
#include "support/byte_image.h"
#include "support/memory_input.h"
#include "support/nikon_encoder.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using NikonLoader = testing::conversion_fixture;
using NikonLoaderDeathTest = testing::conversion_fixture;

using testing::byte_image;
using testing::memory_input;
using testing::nikon_compressed_selector;
using testing::nikon_layout;
using testing::nikon_scene;
using testing::nikon_sub_ifd_offset;
using testing::nikon_test_curve;
using testing::nikon_test_scene;

using decoded = std::vector<std::array<std::uint16_t, 4>>;
using sample_rule = std::function<std::uint16_t(int row, int col)>;

constexpr std::uint32_t nikon_pattern = 0x16161616;
constexpr int d1x_extra = 4;
// Offsets of the raw sub-IFD's value fields the loader reads.
constexpr std::size_t selector_field = nikon_sub_ifd_offset + 58;
constexpr std::size_t compressed_start_field = nikon_sub_ifd_offset + 82;
constexpr std::size_t uncompressed_start_field = nikon_sub_ifd_offset + 142;

// The mosaic of all three cameras: blue, green on even rows; green, red on odd ones.
int mosaic_color(int row, int col) {
    static constexpr int colors[2][2] = {{2, 1}, {1, 0}};
    return colors[row & 1][col & 1];
}

std::vector<std::uint16_t> identity_curve(std::size_t length) {
    std::vector<std::uint16_t> curve(length);
    for (std::size_t i = 0; i < length; ++i) curve[i] = static_cast<std::uint16_t>(i);
    return curve;
}

// The value a compressed sample is stored as: its curve entry (the index
// limited to the curve) times 4, kept to 16 bits.
std::uint16_t curve_value(const std::vector<std::uint16_t>& curve, std::int32_t index) {
    std::int32_t last = static_cast<std::int32_t>(curve.size()) - 1;
    return static_cast<std::uint16_t>(curve[static_cast<std::size_t>(std::clamp(index, 0, last))] * 4u);
}

// Bits written as text, blanks ignored; the last byte is completed with ones.
std::vector<std::uint8_t> stream_of_bits(const std::string& bits) {
    testing::bit_writer out(false);
    for (char bit : bits)
        if (bit != ' ') out.put(bit == '1' ? 1 : 0, 1);
    return out.finish();
}

std::vector<std::uint8_t> patched_u32(std::vector<std::uint8_t> file, bool big_endian, std::size_t offset,
                                      std::uint32_t value) {
    byte_image image(big_endian);
    image.data = std::move(file);
    image.u32(offset, value);
    return image.data;
}

// The camera as identification describes it, for an image of any size.
struct nikon_frame {
    std::string model = "NIKON D1 ";
    bool big_endian = false;
    int rows = 4;
    int width = 8;
    std::int32_t sub_ifd_offset = static_cast<std::int32_t>(nikon_sub_ifd_offset);
};

// The state the driver hands the loader: camera described, input open at its
// start, image allocated and zeroed, black 0.
class loader_run {
public:
    loader_run(conversion& job, std::vector<std::uint8_t> file, const nikon_frame& frame)
        : job_(job), input_(job, std::move(file), false) {
        camera_info& camera = job.camera;
        std::memset(camera.model, 0, sizeof camera.model);
        std::memcpy(camera.model, frame.model.data(), std::min<std::size_t>(frame.model.size(), model_size));
        camera.byte_order = frame.big_endian ? 0x4d4d : 0x4949;
        camera.height = frame.rows;
        camera.width = frame.width;
        camera.cfa_pattern = nikon_pattern;
        camera.color_count = 3;
        camera.sub_ifd_offset = frame.sub_ifd_offset;
        camera.black = 0;
        pixels_ = static_cast<std::size_t>(frame.rows) * static_cast<std::size_t>(frame.width);
        job.image = static_cast<pixel*>(std::calloc(pixels_, sizeof(pixel)));
    }
    ~loader_run() {
        std::free(job_.image);
        job_.image = nullptr;
    }
    loader_run(const loader_run&) = delete;
    loader_run& operator=(const loader_run&) = delete;

    // `expected` is what the loader must return; with none, any status that gives a picture.
    decoded run(std::optional<status_code> expected) {
        const status loaded = nikon_d1x_read_crw(job_);
        if (expected) {
            EXPECT_EQ(loaded.code(), *expected);
        } else {
            EXPECT_TRUE(loaded.has_picture()) << static_cast<int>(loaded.code());
        }
        EXPECT_EQ(job_.camera.black, 0) << "the loader measures no black level";
        decoded result(pixels_);
        for (std::size_t i = 0; i < pixels_; ++i) std::copy(job_.image[i], job_.image[i] + 4, result[i].begin());
        return result;
    }

private:
    conversion& job_;
    memory_input input_;
    std::size_t pixels_ = 0;
};

decoded load(conversion& job, std::vector<std::uint8_t> file, const nikon_frame& frame,
             std::optional<status_code> expected = status_code::ok) {
    return loader_run(job, std::move(file), frame).run(expected);
}

// Every pixel holds `expected` in its mosaic colour's channel and 0 in the others.
void expect_mosaic(const decoded& got, const nikon_frame& frame, const sample_rule& expected) {
    int mismatches = 0;
    for (int r = 0; r < frame.rows; ++r) {
        for (int c = 0; c < frame.width; ++c) {
            const auto& value = got[static_cast<std::size_t>(r) * static_cast<std::size_t>(frame.width) +
                                    static_cast<std::size_t>(c)];
            for (int channel = 0; channel < 4; ++channel) {
                std::uint16_t want = channel == mosaic_color(r, c) ? expected(r, c) : 0;
                if (value[static_cast<std::size_t>(channel)] != want && mismatches++ < 5)
                    ADD_FAILURE() << "row " << r << " column " << c << " channel " << channel << ": "
                                  << value[static_cast<std::size_t>(channel)] << ", expected " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

sample_rule every_sample(std::uint16_t value) {
    return [value](int, int) { return value; };
}

// --- Round trips through the test-side encoder ---

struct round_trip_case {
    const char* name;
    const char* model;
    bool compressed;
    bool big_endian;
};

class NikonRoundTrip : public testing::conversion_fixture_with_param<round_trip_case> {};

TEST_P(NikonRoundTrip, GivesBackTheScene) {
    const auto& c = GetParam();
    nikon_frame frame{c.model, c.big_endian, 8, 12};
    int extra = std::string(c.model) == "NIKON D1X" ? d1x_extra : 0;
    // The D1X's extra samples take steps of their own, so a row that did not
    // consume them would throw the next row off.
    nikon_scene scene = nikon_test_scene(frame.rows, frame.width + extra);
    auto curve = nikon_test_curve();
    auto got = load(job, testing::make_nikon_file(c.model, c.big_endian, c.compressed, scene, curve), frame);
    expect_mosaic(got, frame, [&](int r, int col) {
        return c.compressed ? curve_value(curve, scene.at(r, col)) : static_cast<std::uint16_t>(scene.at(r, col) * 4);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NikonRoundTrip,
    ::testing::Values(round_trip_case{"D1CompressedLittleEndian", "NIKON D1 ", true, false},
                      round_trip_case{"D1CompressedBigEndian", "NIKON D1 ", true, true},
                      round_trip_case{"D1UncompressedLittleEndian", "NIKON D1 ", false, false},
                      round_trip_case{"D1UncompressedBigEndian", "NIKON D1 ", false, true},
                      round_trip_case{"D1HCompressedLittleEndian", "NIKON D1H", true, false},
                      round_trip_case{"D1HCompressedBigEndian", "NIKON D1H", true, true},
                      round_trip_case{"D1HUncompressedLittleEndian", "NIKON D1H", false, false},
                      round_trip_case{"D1HUncompressedBigEndian", "NIKON D1H", false, true},
                      round_trip_case{"D1XCompressedLittleEndian", "NIKON D1X", true, false},
                      round_trip_case{"D1XCompressedBigEndian", "NIKON D1X", true, true},
                      round_trip_case{"D1XUncompressedLittleEndian", "NIKON D1X", false, false},
                      round_trip_case{"D1XUncompressedBigEndian", "NIKON D1X", false, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(NikonLoader, FullSizeD1XCompressedRoundTrip) {
    nikon_frame frame{"NIKON D1X", false, testing::nikon_rows, 4024};
    nikon_scene scene = nikon_test_scene(frame.rows, testing::nikon_row_samples(frame.model));
    auto curve = nikon_test_curve();
    auto got = load(job, testing::make_nikon_file(frame.model, false, true, scene, curve), frame);
    expect_mosaic(got, frame, [&](int r, int c) { return curve_value(curve, scene.at(r, c)); });
}

// --- The compressed stream, bit by bit ---

TEST_F(NikonLoader, WorkedExampleRowsContinueFromTheirParitysPredictors) {
    const std::string row_bits = "00 10000 11110 010 0111 1111111111 101 00";
    nikon_layout layout;
    layout.start_pred = {100, 200, 300, 400};
    layout.curve = identity_curve(4096);
    layout.stream = stream_of_bits(row_bits + row_bits + row_bits);
    nikon_frame frame;
    frame.rows = 3;
    frame.width = 5;
    // Steps 16, 0, -8, 0, -3 in every row; row 2 starts where row 0 ended its columns 0 and 1.
    const std::uint16_t expected[3][5] = {
        {464, 800, 432, 800, 420},
        {1264, 1600, 1232, 1600, 1220},
        {528, 800, 496, 800, 484},
    };
    expect_mosaic(load(job, testing::write_nikon_file(layout), frame), frame,
                  [&](int r, int c) { return expected[r][c]; });
}

struct length_case {
    const char* code;
    int length;
};

class NikonDifferenceLength : public testing::conversion_fixture_with_param<length_case> {};

// Each code is followed by `length` one bits, then by three known codes: a
// length read wrongly shifts everything after it.
TEST_P(NikonDifferenceLength, CodeIsFollowedByThatManyBits) {
    const auto& c = GetParam();
    nikon_layout layout;
    layout.curve = identity_curve(8192);
    layout.stream = stream_of_bits(std::string(c.code) + std::string(static_cast<std::size_t>(c.length), '1') +
                                   " 11110 101 10 1110 1");
    nikon_frame frame;
    frame.rows = 1;
    frame.width = 4;
    const int top = (1 << c.length) - 1;
    const std::uint16_t expected[4] = {static_cast<std::uint16_t>(top * 4), 0,
                                       static_cast<std::uint16_t>((top + 2) * 4), 4};
    expect_mosaic(load(job, testing::write_nikon_file(layout), frame), frame,
                  [&](int, int col) { return expected[col]; });
}

INSTANTIATE_TEST_SUITE_P(Codes, NikonDifferenceLength,
                         ::testing::Values(length_case{"00", 5}, length_case{"010", 4}, length_case{"011", 3},
                                           length_case{"100", 6}, length_case{"101", 2}, length_case{"110", 7},
                                           length_case{"1110", 1}, length_case{"11110", 0},
                                           length_case{"111110", 8}, length_case{"1111110", 9},
                                           length_case{"11111110", 11}, length_case{"111111110", 10},
                                           length_case{"1111111110", 12}, length_case{"1111111111", 0}),
                         [](const auto& test_case) { return "Code" + std::string(test_case.param.code); });

struct difference_case {
    const char* name;
    const char* bits;  // code and difference bits
    int difference;
};

class NikonDifferenceValue : public testing::conversion_fixture_with_param<difference_case> {};

TEST_P(NikonDifferenceValue, TopBitClearMeansNegative) {
    const auto& c = GetParam();
    constexpr int start = 5000;
    nikon_layout layout;
    layout.start_pred = {start, 0, 0, 0};
    layout.curve = identity_curve(16384);
    layout.stream = stream_of_bits(c.bits);
    nikon_frame frame;
    frame.rows = 1;
    frame.width = 1;
    expect_mosaic(load(job, testing::write_nikon_file(layout), frame), frame,
                  every_sample(static_cast<std::uint16_t>((start + c.difference) * 4)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NikonDifferenceValue,
    ::testing::Values(difference_case{"OneBitZero", "1110 0", -1}, difference_case{"OneBitOne", "1110 1", 1},
                      difference_case{"ThreeBitsThree", "011 011", -4},
                      difference_case{"ThreeBitsFour", "011 100", 4},
                      difference_case{"TwelveBitsZero", "1111111110 000000000000", -4095},
                      difference_case{"TwelveBits2047", "1111111110 011111111111", -2048},
                      difference_case{"TwelveBits2048", "1111111110 100000000000", 2048},
                      difference_case{"TwelveBits4095", "1111111110 111111111111", 4095}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(NikonLoader, FFBytesOfTheCompressedStreamAreData) {
    // Steps of +-4095 write runs of 22 one bits or 12 zero bits.
    nikon_scene scene(2, 12);
    for (int r = 0; r < scene.rows; ++r)
        for (int c = 0; c < scene.columns; ++c) scene.at(r, c) = (c / 2 + r) % 2 ? 4095 : 0;
    auto stream = testing::nikon_compressed_stream(scene, {0, 0, 0, 0});
    ASSERT_NE(std::count(stream.begin(), stream.end(), 0xFF), 0);
    nikon_layout layout;
    layout.curve = identity_curve(4096);
    layout.stream = stream;
    nikon_frame frame;
    frame.rows = scene.rows;
    frame.width = scene.columns;
    expect_mosaic(load(job, testing::write_nikon_file(layout), frame), frame,
                  [&](int r, int c) { return static_cast<std::uint16_t>(scene.at(r, c) * 4); });
}

TEST_F(NikonLoader, UncompressedSamplesAre12BitsAndFFIsData) {
    nikon_layout layout;
    layout.selector = testing::nikon_uncompressed_selector;
    layout.stream = {0xAB, 0xCD, 0xEF, 0xFF, 0x0F, 0xF0};
    nikon_frame frame;
    frame.rows = 1;
    frame.width = 4;
    const std::uint16_t expected[4] = {10992, 14268, 0xFF0 * 4, 0xFF0 * 4};
    expect_mosaic(load(job, testing::write_nikon_file(layout), frame), frame,
                  [&](int, int col) { return expected[col]; });
}

// --- Choosing the form ---

struct selector_case {
    const char* name;
    std::uint16_t selector;
    bool compressed;
};

class NikonSelector : public testing::conversion_fixture_with_param<selector_case> {};

TEST_P(NikonSelector, OnlyOneValueMeansCompressed) {
    const auto& c = GetParam();
    nikon_frame frame;
    nikon_scene scene = nikon_test_scene(frame.rows, frame.width);
    nikon_layout layout;
    layout.selector = c.selector;
    layout.start_pred = {1, 2, 3, 4};
    layout.curve = nikon_test_curve();
    layout.stream = c.compressed ? testing::nikon_compressed_stream(scene, layout.start_pred)
                                 : testing::nikon_uncompressed_stream(scene);
    expect_mosaic(load(job, testing::write_nikon_file(layout), frame), frame, [&](int r, int col) {
        return c.compressed ? curve_value(layout.curve, scene.at(r, col))
                            : static_cast<std::uint16_t>(scene.at(r, col) * 4);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, NikonSelector,
                         ::testing::Values(selector_case{"Compressed34713", 34713, true},
                                           selector_case{"Uncompressed34712", 34712, false},
                                           selector_case{"Uncompressed1", 1, false},
                                           selector_case{"Uncompressed0", 0, false}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// --- The tone curve ---

TEST_F(NikonLoader, PredictorsOutsideTheCurveTakeItsEnds) {
    const std::vector<std::int32_t> indices = {-5, 16, 0, 3000, 15, 40, -2000, 7, -4000, 15};
    nikon_scene scene(1, static_cast<int>(indices.size()));
    scene.values = indices;
    std::vector<std::uint16_t> curve(16);
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<std::uint16_t>(1000 + 37 * i);
    nikon_frame frame;
    frame.rows = 1;
    frame.width = scene.columns;
    auto got = load(job, testing::make_nikon_file(frame.model, false, true, scene, curve), frame);
    expect_mosaic(got, frame, [&](int, int c) { return curve_value(curve, scene.at(0, c)); });
}

TEST_F(NikonLoader, EntriesOf4096AndMoreAreKeptToSixteenBits) {
    const std::vector<std::uint16_t> curve = {4095, 4096, 0x3FFF, 0x4000, 0x5000, 0xFFFF};
    const std::uint16_t expected[] = {16380, 16384, 0xFFFC, 0, 0x4000, 0xFFFC};
    nikon_scene scene(1, static_cast<int>(curve.size()));
    for (int c = 0; c < scene.columns; ++c) scene.at(0, c) = c;
    nikon_frame frame;
    frame.rows = 1;
    frame.width = scene.columns;
    auto got = load(job, testing::make_nikon_file(frame.model, false, true, scene, curve), frame);
    expect_mosaic(got, frame, [&](int, int c) { return expected[c]; });
}

TEST_F(NikonLoader, EmptyCurveGivesBlack) {
    nikon_frame frame;
    nikon_layout layout;
    layout.start_pred = {10, 20, 30, 40};
    layout.stream = testing::nikon_compressed_stream(nikon_test_scene(frame.rows, frame.width), layout.start_pred);
    expect_mosaic(load(job, testing::write_nikon_file(layout), frame), frame, every_sample(0));
}

// The file ends after 100 entries of a curve that claims 65535: the missing
// entries read as a past-the-end 0xFFFF would, without being allocated.
TEST_F(NikonLoader, CurveEntriesPastTheEndOfTheFileReadAsFFFF) {
    const std::vector<std::int32_t> indices = {5, 99, 100, 150, 4000, 4095, 4100, 8000};
    nikon_scene scene(1, static_cast<int>(indices.size()));
    scene.values = indices;
    nikon_layout layout;
    for (std::uint16_t i = 0; i < 100; ++i) layout.curve.push_back(static_cast<std::uint16_t>(3 * i + 1));
    layout.curve_length = 65535;
    layout.start_pred = {5, 99, 0, 0};
    layout.stream = testing::nikon_compressed_stream(scene, layout.start_pred);
    layout.data_offset = 1024;  // before the curve, so that the curve ends the file
    auto file = testing::write_nikon_file(layout);
    ASSERT_EQ(file.size(), testing::nikon_predictor_block + 10 + 200);
    nikon_frame frame;
    frame.rows = 1;
    frame.width = scene.columns;
    expect_mosaic(load(job, file, frame), frame, [&](int, int c) {
        std::int32_t index = scene.at(0, c);
        return index < 100 ? static_cast<std::uint16_t>((3 * index + 1) * 4) : std::uint16_t{0xFFFC};
    });
}

// --- The stream ending the file ---

// A file whose stream is its last part is whole, however far the decoder reads
// ahead; without its last byte the codes or samples run past the end. Each way
// of decoding must count alike: the table and the tree walk, one decoder and
// the stream in segments on several threads.
TEST_F(NikonLoader, StreamEndingWithTheFileIsWholeAndOneByteLessIsCutShort) {
    for (const char* model : {"NIKON D1 ", "NIKON D1X"}) {
        // Rows enough for the compressed stream to be split between threads.
        nikon_frame frame{model, false, 120, std::string(model) == "NIKON D1X" ? 4024 : 2012};
        const int columns = frame.width + (std::string(model) == "NIKON D1X" ? d1x_extra : 0);
        for (bool compressed : {true, false}) {
            auto file = testing::make_nikon_file(model, false, compressed, nikon_test_scene(frame.rows, columns),
                                                 nikon_test_curve());
            // Two segments of 128 KiB at least, after the header and curve.
            ASSERT_GT(file.size(), (std::size_t{256} << 10) + 4096);
            for (auto [threads, tables] : {std::pair{1, true}, std::pair{1, false}, std::pair{4, true}}) {
                SCOPED_TRACE(std::string(model) + (compressed ? " compressed" : " uncompressed") + ", threads " +
                             std::to_string(threads) + (tables ? ", tables" : ", no tables"));
                speed.threads = threads;
                speed.huffman_tables = tables;
                load(job, file, frame);
                load(job, {file.begin(), file.end() - 1}, frame, status_code::data_cut_short);
            }
        }
    }
}

// --- Fixed locations outside the file ---

std::vector<std::uint8_t> small_compressed_file(const nikon_frame& frame) {
    nikon_layout layout;
    layout.model = frame.model;
    layout.big_endian = frame.big_endian;
    layout.start_pred = {10, 20, 30, 40};
    layout.curve = nikon_test_curve();
    layout.stream = testing::nikon_compressed_stream(nikon_test_scene(frame.rows, frame.width), layout.start_pred);
    return testing::write_nikon_file(layout);
}

struct offset_case {
    const char* name;
    std::uint32_t value;
};

class NikonCompressedStartOutside : public testing::conversion_fixture_with_param<offset_case> {};

// A stream of one bits codes zero steps: every sample is its parity's start predictor.
TEST_P(NikonCompressedStartOutside, ReadsOneBits) {
    nikon_frame frame;
    auto file = small_compressed_file(frame);
    std::uint32_t value = GetParam().value ? GetParam().value : static_cast<std::uint32_t>(file.size());
    auto got = load(job, patched_u32(file, false, compressed_start_field, value), frame, status_code::data_cut_short);
    const std::int32_t start[4] = {10, 20, 30, 40};
    expect_mosaic(got, frame, [&](int r, int c) { return curve_value(nikon_test_curve(), start[2 * (r & 1) + (c & 1)]); });
}

INSTANTIATE_TEST_SUITE_P(Cases, NikonCompressedStartOutside,
                         ::testing::Values(offset_case{"AtTheEnd", 0}, offset_case{"FarBeyond", 0x7FFFFFF0},
                                           offset_case{"Negative", 0x80000000}, offset_case{"MinusOne", 0xFFFFFFFF}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class NikonUncompressedStartOutside : public testing::conversion_fixture_with_param<offset_case> {};

TEST_P(NikonUncompressedStartOutside, ReadsOneBits) {
    nikon_frame frame;
    nikon_layout layout;
    layout.selector = testing::nikon_uncompressed_selector;
    layout.stream = testing::nikon_uncompressed_stream(nikon_test_scene(frame.rows, frame.width));
    auto file = testing::write_nikon_file(layout);
    std::uint32_t value = GetParam().value ? GetParam().value : static_cast<std::uint32_t>(file.size() - 8);
    expect_mosaic(load(job, patched_u32(file, false, uncompressed_start_field, value), frame, status_code::data_cut_short),
                  frame, every_sample(0xFFF * 4));
}

// 0x7FFFFFFF + 8 would wrap in 32 bits; -16 + 8 lies before the start.
INSTANTIATE_TEST_SUITE_P(Cases, NikonUncompressedStartOutside,
                         ::testing::Values(offset_case{"AtTheEnd", 0}, offset_case{"SumBeyond32Bits", 0x7FFFFFFF},
                                           offset_case{"BeforeTheStart", 0xFFFFFFF0}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

struct sub_ifd_case {
    const char* name;
    std::int32_t offset;
};

class NikonSubIfdOutside : public testing::conversion_fixture_with_param<sub_ifd_case> {};

// With the sub-IFD outside the file every field reads as 0xFF bytes: selector
// 0xFFFF (uncompressed) and start -1, so the samples come from file offset 7.
// The offset may be one carried over from an earlier file.
TEST_P(NikonSubIfdOutside, ReadsTheFileFromOffsetSeven) {
    nikon_frame frame;
    frame.sub_ifd_offset = GetParam().offset;
    auto file = small_compressed_file(frame);
    auto got = load(job, file, frame);
    expect_mosaic(got, frame, [&](int r, int c) {
        std::size_t bit = 12 * (static_cast<std::size_t>(r) * static_cast<std::size_t>(frame.width) +
                                static_cast<std::size_t>(c));
        std::size_t at = 7 + bit / 8;
        std::uint32_t pair = (std::uint32_t{file[at]} << 8) | file[at + 1];
        return static_cast<std::uint16_t>(((bit % 8 ? pair : pair >> 4) & 0xFFF) * 4);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, NikonSubIfdOutside,
                         ::testing::Values(sub_ifd_case{"Largest", INT32_MAX}, sub_ifd_case{"Smallest", INT32_MIN},
                                           sub_ifd_case{"Negative", -200}, sub_ifd_case{"PastTheEnd", 1 << 20}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Start predictors and curve length read as 0xFFFF and no curve entry is in the
// file, so every sample is 0xFFFF x 4 kept to 16 bits.
TEST_F(NikonLoader, CompressedFileEndingBeforeThePredictorBlock) {
    nikon_frame frame;
    nikon_layout layout;
    layout.curve = nikon_test_curve();
    layout.stream = testing::nikon_compressed_stream(nikon_test_scene(frame.rows, frame.width), layout.start_pred);
    layout.data_offset = 1024;
    auto file = testing::write_nikon_file(layout);
    file.resize(1024 + layout.stream.size());
    ASSERT_LT(file.size(), testing::nikon_predictor_block);
    expect_mosaic(load(job, file, frame), frame, every_sample(0xFFFC));
}

// --- Damaged files ---

// Cut and overwritten files of both forms; each must decode without reading
// outside the file (the sanitizer build checks) and without hanging.
TEST_F(NikonLoader, DamagedFilesDecodeCleanly) {
    nikon_frame frame{"NIKON D1X", true, 4, 12};
    nikon_scene scene = nikon_test_scene(frame.rows, frame.width + d1x_extra);
    for (bool compressed : {true, false}) {
        auto file = testing::make_nikon_file(frame.model, frame.big_endian, compressed, scene, nikon_test_curve());
        const std::size_t size = file.size();
        std::vector<std::vector<std::uint8_t>> damaged;
        for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{40}, selector_field,
                                compressed_start_field + 2, uncompressed_start_field + 1, std::size_t{3489},
                                std::size_t{3497}, std::size_t{3600}, size - 200, size - 1})
            damaged.emplace_back(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(cut, size)));
        for (std::size_t at : {selector_field, compressed_start_field, compressed_start_field + 3,
                               uncompressed_start_field, std::size_t{3496}, std::size_t{3497}, size / 2}) {
            for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x80}}) {
                damaged.push_back(file);
                damaged.back()[at] = value;
            }
        }
        for (const auto& bytes : damaged) load(job, bytes, frame, std::nullopt);
    }
}

// The address sanitizer's allocator reports exhaustion and aborts instead of returning null.
#if defined(__SANITIZE_ADDRESS__)
#define RAWVANE_ALLOCATOR_RETURNS_NULL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAWVANE_ALLOCATOR_RETURNS_NULL 0
#endif
#endif
#ifndef RAWVANE_ALLOCATOR_RETURNS_NULL
#define RAWVANE_ALLOCATOR_RETURNS_NULL 1
#endif

// Leaves the process no address space to grow into, so that the next
// allocation of any size fails.
void use_up_memory() {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    ::setrlimit(RLIMIT_AS, &limit);
    // From large pieces down to small ones, so that no free piece of the heap is
    // left over that a later request could be served from.
    // Each piece goes through a volatile pointer: a compiler may otherwise take an
    // allocation whose result is only tested for null as one that never fails.
    for (std::size_t piece = std::size_t{1} << 20; piece >= 16; piece /= 2) {
        void* volatile taken = nullptr;
        do taken = std::malloc(piece);
        while (taken);
    }
}

// Run in a child process, whose memory it uses up; the child's exit status says
// whether the loader came back with the allocation's failure.
TEST_F(NikonLoaderDeathTest, CurveAllocationFailureComesBackAsAFatalStatus) {
    if (!RAWVANE_ALLOCATOR_RETURNS_NULL) GTEST_SKIP() << "the sanitizer's allocator does not return null";
    nikon_layout layout;
    layout.curve = identity_curve(65535);
    nikon_frame frame;
    loader_run run(job, testing::write_nikon_file(layout), frame);
    constexpr int came_back_failed = 3;
    EXPECT_EXIT(
        {
            use_up_memory();
            const status loaded = nikon_d1x_read_crw(job);
            const bool failed = loaded.code() == status_code::allocation_failed &&
                                loaded.outcome() == file_outcome::fatal && loaded.system_error() == ENOMEM &&
                                std::string_view(loaded.detail()) == "nikon_d1x_read_crw() calloc failed";
            std::_Exit(failed ? came_back_failed : 0);
        },
        ::testing::ExitedWithCode(came_back_failed), "");
}

}  // namespace
}  // namespace rawvane
