#include <gtest/gtest.h>

#include <string>

#include "common/input_file.h"
#include "support/conversion_fixture.h"
#include "common/state.h"
#include "decode/block_decoder.h"
#include "decode/huffman_tree.h"
#include "support/canon_stream_encoder.h"
#include "support/memory_input.h"

namespace rawvane {
namespace {

using BlockDecoder = testing::conversion_fixture;

using testing::ac_coding;
using testing::canon_code_writer;
using testing::canon_stream_options;
using testing::encode_canon_stream;
using testing::memory_input;

constexpr std::uint8_t end_of_block = 0x00;
constexpr std::uint8_t skip = 0xFF;
constexpr std::uint8_t sixteen_zeros = 0xF0;

// A block decoder over `input` with the trees and the sensor width of the conversion's camera.
struct camera_decoder {
    camera_decoder(const conversion& job, memory_input& input)
        : trees(job.camera.trees), blocks(input.bits, trees, job.camera.sensor_width, job.speed.huffman_tables) {}
    decoder_trees trees;
    block_decoder blocks;
};

// Decodes `blocks` blocks of a stream placed at offset 0.
std::vector<std::uint16_t> decode(conversion& job, std::vector<std::uint8_t> stream, int blocks) {
    memory_input input(job, std::move(stream), true);
    camera_decoder decoder(job, input);
    decoder.blocks.start(0);
    std::vector<std::uint16_t> out(static_cast<std::size_t>(blocks) * 64);
    decoder.blocks.decode(out.data(), blocks);
    return out;
}

// Samples 0 to 1023 with smooth stretches, flat stretches (long zero runs) and
// jumps between the extremes (the largest differences), a pattern that does
// not repeat with the row length.
std::vector<std::uint16_t> scene(std::size_t count) {
    std::vector<std::uint16_t> samples(count);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        std::size_t stretch = (i / 97) % 4;
        if (stretch == 0)
            samples[i] = static_cast<std::uint16_t>((i * 7) % 1024);
        else if (stretch == 1)
            samples[i] = static_cast<std::uint16_t>(300 + (i / 200) % 5);
        else if (stretch == 2)
            samples[i] = (state >> 16) % 2 ? 1023 : 0;
        else
            samples[i] = static_cast<std::uint16_t>((state >> 8) % 1024);
    }
    return samples;
}

TEST_F(BlockDecoder, WorkedExample) {
    job.camera.trees = canon_tables(0);
    job.camera.sensor_width = 2144;
    auto out = decode(job, {0x2B, 0xF6, 0x31, 0xFF, 0x00, 0x7F}, 2);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(out[k], k % 2 ? 512 : 522) << "block 1, position " << k;
        EXPECT_EQ(out[64 + k], k % 2 ? 519 : 523) << "block 2, position " << k;
    }
}

struct round_trip_case {
    std::string name;
    int table_set;
    int row_length;
    int rows;
    ac_coding coding;
    bool zero_first_as_skip;
};

class BlockRoundTrip : public testing::conversion_fixture_with_param<round_trip_case> {};

// Decoded in pieces the size of the loaders' groups (a few rows), which also
// shows that a call goes on where the one before stopped.
TEST_P(BlockRoundTrip, GivesBackTheScene) {
    const auto& c = GetParam();
    auto samples = scene(static_cast<std::size_t>(c.row_length) * c.rows);
    canon_stream_options stream_options{c.table_set, c.coding, c.zero_first_as_skip};
    job.camera.trees = canon_tables(static_cast<std::uint32_t>(c.table_set));
    job.camera.sensor_width = c.row_length;
    memory_input input(job, encode_canon_stream(samples, c.row_length, stream_options), true);
    camera_decoder decoder(job, input);
    decoder.blocks.start(0);
    std::vector<std::uint16_t> out(samples.size());
    const int blocks = static_cast<int>(samples.size() / 64);
    const int piece = c.row_length / 16;  // four rows per call when they make whole blocks
    for (int done = 0; done < blocks; done += piece)
        decoder.blocks.decode(out.data() + 64 * done, std::min(piece, blocks - done));
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(out[i], samples[i]) << "sample " << i << " row " << i / c.row_length;
}

std::vector<round_trip_case> round_trip_cases() {
    std::vector<round_trip_case> cases;
    const std::pair<int, int> rows_of[] = {{1944, 8}, {2144, 4}, {2376, 8}, {2224, 4}, {3152, 4}};
    const std::pair<ac_coding, const char*> codings[] = {{ac_coding::zero_runs, "Runs"},
                                                         {ac_coding::one_code_per_position, "PerPosition"},
                                                         {ac_coding::alternating, "Alternating"}};
    for (int set = 0; set < 3; ++set)
        for (auto [row_length, rows] : rows_of)
            for (auto [coding, coding_name] : codings)
                cases.push_back({"Set" + std::to_string(set) + "Row" + std::to_string(row_length) + coding_name, set,
                                 row_length, rows, coding, coding == ac_coding::alternating});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockRoundTrip, ::testing::ValuesIn(round_trip_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// Hand-written blocks: the first difference, then second-stage codes.
struct block_case {
    const char* name;
    void (*write)(canon_code_writer&);
    // (position, expected output) in the first block; positions not named keep the value before them.
    std::vector<std::pair<int, int>> expected;
    bool next_block_in_step;  // a block of first difference +3 follows and decodes right
};

class BlockEdges : public testing::conversion_fixture_with_param<block_case> {};

TEST_P(BlockEdges, DecodeAsCoded) {
    const auto& c = GetParam();
    job.camera.trees = canon_tables(0);
    job.camera.sensor_width = 2144;
    canon_code_writer writer(0);
    c.write(writer);
    writer.first(0x02, 3);
    writer.second(end_of_block);
    auto out = decode(job, writer.finish(), 2);
    std::int32_t running[2] = {512, 512};
    std::size_t next = 0;
    for (int k = 0; k < 64; ++k) {
        if (next < c.expected.size() && c.expected[next].first == k) running[k % 2] = c.expected[next++].second;
        EXPECT_EQ(out[k], running[k % 2]) << "position " << k;
    }
    if (c.next_block_in_step) {
        // The second block adds dc_carry (the first block's first difference, +3) to the even chain.
        std::int32_t first_difference = c.expected.empty() || c.expected[0].first != 0 ? 0 : c.expected[0].second - 512;
        EXPECT_EQ(out[64], running[0] + first_difference + 3);
        EXPECT_EQ(out[65], running[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockEdges,
    ::testing::Values(
        block_case{"RunPast63ConsumesItsBitsAndStoresNothing",
                   [](canon_code_writer& w) {
                       w.first(0x00);
                       for (int i = 0; i < 3; ++i) w.second(sixteen_zeros);  // on to position 49
                       w.second(0xF5, -20);  // run 15 from 49 is 64
                   },
                   {},
                   true},
        block_case{"LandingOn63EndsTheBlock",
                   [](canon_code_writer& w) {
                       w.first(0x00);
                       for (int i = 0; i < 3; ++i) w.second(sixteen_zeros);
                       w.second(0xE3, 5);  // run 14 from 49 is 63; no end of block follows
                   },
                   {{63, 517}},
                   true},
        block_case{"SixteenZerosAt40",
                   [](canon_code_writer& w) {
                       w.first(0x00);
                       w.second(0x61, 1);  // run 6 from 1: position 7
                       w.second(0xF2, 2);  // run 15 from 8: position 23
                       w.second(0xF1, -1);  // run 15 from 24: position 39
                       w.second(sixteen_zeros);  // positions 40 to 55
                       w.second(0x02, -3);  // position 56
                       w.second(end_of_block);
                   },
                   {{7, 513}, {23, 515}, {39, 514}, {56, 509}},
                   true},
        block_case{"FirstValueSkipGoesOnAtPosition1",
                   [](canon_code_writer& w) {
                       w.first(skip);
                       w.second(0x03, 4);  // position 1
                       w.second(end_of_block);
                   },
                   {{1, 516}},
                   true},
        block_case{"SkipInSecondStageMovesOnePosition",
                   [](canon_code_writer& w) {
                       w.first(0x03, -6);
                       w.second(skip);     // position 1
                       w.second(skip);     // position 2
                       w.second(0x01, 1);  // position 3
                       w.second(end_of_block);
                   },
                   {{0, 506}, {3, 513}},
                   true},
        block_case{"LargestDifferences",
                   [](canon_code_writer& w) {
                       w.first(0x0B, -2047);
                       w.second(0x0A, 1023);
                       w.second(0x0A, -1023);
                       w.second(0x0A, 1000);
                       w.second(end_of_block);
                   },
                   {{0, 512 - 2047 + 65536}, {1, 1535}, {2, 512 - 2047 - 1023 + 65536}, {3, 2535}},
                   false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The first difference is carried from block to block and never cleared at
// a row start, while both chains restart there, even inside a block.
TEST_F(BlockDecoder, RowStartInsideABlockKeepsTheCarry) {
    job.camera.trees = canon_tables(0);
    job.camera.sensor_width = 2144;  // sample 2144 is position 32 of block 33 (the 34th)
    canon_code_writer writer(0);
    for (int block = 0; block < 35; ++block) {
        writer.first(0x01, 1);
        if (block == 33) {
            writer.second(0xF0);        // positions 1 to 16
            writer.second(0xE1, 1);     // position 31, odd chain
            writer.second(0x02, 3);     // position 32, the row start
            writer.second(0x02, -2);    // position 33
        }
        writer.second(end_of_block);
    }
    auto out = decode(job, writer.finish(), 35);
    const int before = 512 + (33 * 34) / 2;  // even chain after block 32: dc_carry 1 + 2 + ... + 33
    EXPECT_EQ(out[33 * 64 + 30], before + 34);
    EXPECT_EQ(out[33 * 64 + 31], 513);
    EXPECT_EQ(out[33 * 64 + 32], 515);
    EXPECT_EQ(out[33 * 64 + 33], 510);
    EXPECT_EQ(out[33 * 64 + 63], 510);
    EXPECT_EQ(out[34 * 64], 515 + 35) << "dc_carry keeps counting across the row start";
}

TEST_F(BlockDecoder, CallsInPiecesMatchOneCall) {
    job.camera.trees = canon_tables(1);
    job.camera.sensor_width = 2144;
    auto samples = scene(5 * 64);
    auto stream = encode_canon_stream(samples, 2144, {1, ac_coding::zero_runs, false});
    auto whole = decode(job, stream, 5);

    memory_input input(job, stream, true);
    camera_decoder decoder(job, input);
    decoder.blocks.start(0);
    std::vector<std::uint16_t> pieces(5 * 64 + 1, 0xABCD);
    decoder.blocks.decode(pieces.data(), 2);
    const std::int64_t position = job.input.tell();
    decoder.blocks.decode(pieces.data() + 128, 0);
    EXPECT_EQ(job.input.tell(), position) << "a call of 0 blocks reads nothing";
    EXPECT_EQ(pieces[128], 0xABCD) << "and writes nothing";
    decoder.blocks.decode(pieces.data() + 128, 3);
    EXPECT_EQ(pieces[320], 0xABCD);
    pieces.pop_back();
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(whole, samples);
}

TEST_F(BlockDecoder, ResetStartsAtTheGivenOffset) {
    job.camera.trees = canon_tables(2);
    job.camera.sensor_width = 1944;
    auto samples = scene(3 * 64);
    auto stream = encode_canon_stream(samples, 1944, {2, ac_coding::zero_runs, false});
    stream.insert(stream.begin(), 540, 0xFF);
    memory_input input(job, stream, true);
    // A first stream decoded partly leaves state behind that the reset must clear.
    camera_decoder decoder(job, input);
    decoder.blocks.start(0);
    std::vector<std::uint16_t> out(samples.size());
    decoder.blocks.decode(out.data(), 2);
    decoder.blocks.start(540);
    decoder.blocks.decode(out.data(), 3);
    EXPECT_EQ(out, samples);
}

// Without a positive row length the stream is one endless row: the same
// result as a row longer than the stream, and no division by zero.
TEST_F(BlockDecoder, NoRowLengthReadsOneRow) {
    job.camera.trees = canon_tables(0);
    auto samples = scene(40 * 64);
    auto stream = encode_canon_stream(samples, 1 << 30, {0, ac_coding::zero_runs, false});
    for (std::int32_t width : {0, -2144}) {
        job.camera.sensor_width = width;
        EXPECT_EQ(decode(job, stream, 40), samples) << width;
    }
}

// A stream cut short or damaged goes on as one bits: the block count is
// decoded, nothing is written past it, and no arithmetic overflows.
TEST_F(BlockDecoder, DamagedStreamsStayInsideTheBuffer) {
    job.camera.trees = canon_tables(0);
    job.camera.sensor_width = 2144;
    auto stream = encode_canon_stream(scene(67 * 64), 2144, {0, ac_coding::zero_runs, false});
    std::vector<std::vector<std::uint8_t>> damaged = {{}, std::vector<std::uint8_t>(stream.begin(), stream.begin() + 100)};
    auto flipped = stream;
    for (std::size_t i = 7; i < flipped.size(); i += 13) flipped[i] ^= 0x5A;
    damaged.push_back(flipped);
    std::vector<std::uint8_t> noise(4000);
    std::uint32_t state = 99;
    for (auto& byte : noise) byte = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    damaged.push_back(noise);
    for (const auto& bytes : damaged) {
        memory_input input(job, bytes, true);
        camera_decoder decoder(job, input);
        decoder.blocks.start(0);
        std::vector<std::uint16_t> out(200 * 64);  // exact size: AddressSanitizer sees any overrun
        decoder.blocks.decode(out.data(), 200);
    }
}

// Runs of blocks with the largest first difference: within one long row the
// even chain gains dc_carry at every block and passes 32 bits after about
// 1450 blocks; dc_carry itself passes them after about a million blocks. Both
// wrap, and the output is their low 16 bits.
struct overflow_case {
    const char* name;
    std::int32_t row_length;
    int blocks;
};

class BlockOverflow : public testing::conversion_fixture_with_param<overflow_case> {};

TEST_P(BlockOverflow, PredictorsWrap) {
    const auto& c = GetParam();
    job.camera.trees = canon_tables(0);
    job.camera.sensor_width = c.row_length;
    canon_code_writer writer(0);
    for (int i = 0; i < 64; ++i) {
        writer.first(0x0B, 2047);
        writer.second(end_of_block);
    }
    auto pattern = writer.finish();  // 64 blocks of 27 bits make whole bytes
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < c.blocks / 64; ++i) stream.insert(stream.end(), pattern.begin(), pattern.end());
    memory_input input(job, std::move(stream), true);
    camera_decoder decoder(job, input);
    decoder.blocks.start(0);
    std::vector<std::uint16_t> out(64 * 64);
    std::uint64_t carry = 0;
    std::uint64_t even = 512;
    for (int done = 0; done < c.blocks; done += 64) {
        decoder.blocks.decode(out.data(), 64);
        for (int block = 0; block < 64; ++block) {
            carry += 2047;
            std::uint64_t index = static_cast<std::uint64_t>(done + block) * 64;
            if (index % static_cast<std::uint64_t>(c.row_length) == 0) even = 512;
            even += carry;
            ASSERT_EQ(out[64 * block], static_cast<std::uint16_t>(even)) << "block " << done + block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockOverflow,
                         ::testing::Values(overflow_case{"EvenChainInALongRow", 1 << 30, 2048},
                                           overflow_case{"CarryOverAMillionBlocks", 64, 1056000}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
