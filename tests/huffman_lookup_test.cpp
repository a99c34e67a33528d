// Table-driven decoding against the bit-by-bit tree walk it replaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/bit_reader.h"
#include "decode/block_decoder.h"
#include "decode/canon_code_tables.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"
#include "decode/loaders.h"
#include "support/canon_stream_encoder.h"
#include "support/memory_input.h"
#include "support/nikon_encoder.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using testing::memory_input;

// The difference sizes of the two formats: the Canon low nibble (none for the skip
// value 0xFF), the Nikon length itself, and none at all.
int canon_size(int value) { return value == 0xFF ? 0 : value & 15; }
int nikon_size(int value) { return value; }
int no_size(int) { return 0; }

std::vector<std::uint8_t> table_of(std::vector<std::uint8_t> counts, std::vector<std::uint8_t> values) {
    counts.resize(16);
    counts.insert(counts.end(), values.begin(), values.end());
    return counts;
}

std::vector<std::uint8_t> numbered_values(int count) {
    std::vector<std::uint8_t> values;
    for (int v = 0; v < count; ++v) values.push_back(static_cast<std::uint8_t>(v));
    return values;
}

std::vector<std::uint8_t> span_copy(std::span<const std::uint8_t> table) { return {table.begin(), table.end()}; }

struct tree_case {
    std::string name;
    std::optional<std::vector<std::uint8_t>> table;  // none: a zeroed pool, whose root is a leaf
    std::size_t pool_size;
    difference_size_rule size_of;
};

std::vector<tree_case> tree_cases() {
    std::vector<tree_case> cases;
    for (int set = 0; set < canon_table_sets; ++set) {
        cases.push_back({"CanonFirstStage" + std::to_string(set), span_copy(first_stage_table(set)), 32, canon_size});
        // Leftover 16-bit codes whose values lie beyond the table.
        cases.push_back({"CanonSecondStage" + std::to_string(set), span_copy(second_stage_table(set)), 512, canon_size});
    }
    cases.push_back({"Nikon",
                     table_of({0, 1, 5, 1, 1, 1, 1, 1, 1, 2}, {5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0}),
                     32, nikon_size});
    cases.push_back({"RootIsALeaf", std::nullopt, 32, canon_size});
    // One 1-bit code; the rest of the code space runs the pool out, into its shared 0xFF leaf.
    cases.push_back({"PoolRunsOut", table_of({1}, {0x23}), 64, canon_size});
    // Codes of 10 to 13 bits, on both sides of the table's reach.
    cases.push_back({"CodesAroundTheTableWidth",
                     table_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 6, 8, 4}, numbered_values(218)), 512, canon_size});
    cases.push_back({"Only16BitCodes", table_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200}, numbered_values(200)),
                     512, no_size});
    return cases;
}

struct stream_case {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<stream_case> stream_cases() {
    std::mt19937 random(3);
    std::vector<stream_case> cases;
    std::vector<std::uint8_t> bytes(6000);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    cases.push_back({"random", bytes});
    // Long runs of one bits reach the longest codes and the leftover ones.
    for (auto& byte : bytes) byte = random() % 2 ? 0xFF : static_cast<std::uint8_t>(random() | 0xF0);
    cases.push_back({"mostly ones", bytes});
    for (auto& byte : bytes) byte = random() % 3 ? 0x00 : static_cast<std::uint8_t>(random());
    cases.push_back({"mostly zeros", bytes});
    // Runs off the end into one bits within a few codes.
    cases.push_back({"short", {0x5A, 0x00, 0xFF, 0x13}});
    return cases;
}

// The next `count` values and differences, by walking the tree one bit at a time
// and reading the difference after it.
std::vector<coded_difference> walked(bit_reader& reader, const huff_node* root, difference_size_rule size_of,
                                     int count) {
    std::vector<coded_difference> out;
    for (int i = 0; i < count; ++i) {
        const int value = walk_tree(root, reader);
        const int size = size_of(value);
        const std::uint32_t bits = reader.get_bits(size);
        std::int32_t difference = 0;
        if (size > 0) difference = bits >> (size - 1) ? static_cast<std::int32_t>(bits)
                                                      : static_cast<std::int32_t>(bits) - ((1 << size) - 1);
        out.push_back({value, difference});
    }
    return out;
}

std::vector<coded_difference> looked_up(bit_reader& reader, const huff_lookup& lookup, int count) {
    std::vector<coded_difference> out;
    local_bits bits(reader);
    for (int i = 0; i < count; ++i) out.push_back(lookup.decode(bits));
    bits.store();
    return out;
}

// Where a decoder left the stream: the file position and the bits that come next.
struct stream_position {
    std::int64_t file_position;
    std::uint32_t next_bits;
    bool operator==(const stream_position&) const = default;
};

stream_position position_now(bit_reader& reader) {
    const std::int64_t at = reader.input().tell();
    return {at, reader.get_bits(largest_bit_request)};
}

using TableDecoding = testing::conversion_fixture;

TEST_F(TableDecoding, EveryValueDifferenceAndBitAsTheTreeWalk) {
    constexpr int codes = 3000;
    auto lookup = std::make_unique<huff_lookup>();
    for (const auto& tree : tree_cases()) {
        std::vector<huff_node> pool(tree.pool_size);
        if (tree.table) build_tree(pool, *tree.table);
        for (const auto& stream : stream_cases()) {
            for (bool stuffing : {false, true}) {
                for (const bool tables : {true, false}) {
                    SCOPED_TRACE(tree.name + ", " + stream.name + (stuffing ? ", stuffing" : "") +
                                 (tables ? ", tables" : ", no tables"));
                    speed.huffman_tables = tables;
                    std::vector<coded_difference> expected, got;
                    stream_position expected_end{}, got_end{};
                    {
                        memory_input input(job, stream.bytes, stuffing);
                        input.bits.start();
                        expected = walked(input.bits, pool.data(), tree.size_of, codes);
                        expected_end = position_now(input.bits);
                    }
                    {
                        memory_input input(job, stream.bytes, stuffing);
                        input.bits.start();
                        lookup->build(pool.data(), tree.size_of, speed.huffman_tables);
                        got = looked_up(input.bits, *lookup, codes);
                        got_end = position_now(input.bits);
                    }
                    for (int i = 0; i < codes; ++i) {
                        ASSERT_EQ(got[i].value, expected[i].value) << "code " << i;
                        ASSERT_EQ(got[i].difference, expected[i].difference) << "code " << i;
                    }
                    EXPECT_EQ(got_end, expected_end) << "stream position after the last code";
                }
            }
        }
    }
}

// Whole decoders with the tables and with the tree walk, over streams that no camera
// wrote: every sample and the final stream position must agree.
TEST_F(TableDecoding, BlockDecoderGivesTheSameSamplesEitherWay) {
    constexpr int blocks = 150;
    for (int set = 0; set < canon_table_sets; ++set) {
        for (std::int32_t sensor_width : {2144, 3152, 100, 1, 0}) {
            for (const auto& stream : stream_cases()) {
                SCOPED_TRACE(::testing::Message() << "set " << set << ", sensor width " << sensor_width << ", " << stream.name);
                job.camera.sensor_width = sensor_width;
                std::vector<std::uint16_t> results[2];
                stream_position ends[2];
                for (int way = 0; way < 2; ++way) {
                    speed.huffman_tables = way != 0;
                    const decoder_trees trees(canon_tables(static_cast<std::uint32_t>(set)));
                    memory_input input(job, stream.bytes, true);
                    block_decoder decoder(input.bits, trees, sensor_width, speed.huffman_tables);
                    decoder.start(1);
                    results[way].resize(64 * blocks);
                    // Uneven calls: the stream goes on where the previous call stopped.
                    for (int done = 0, call = 1; done < blocks; done += call, call = call % 7 + 1)
                        decoder.decode(results[way].data() + 64 * done, std::min(call, blocks - done));
                    ends[way] = position_now(input.bits);
                }
                ASSERT_EQ(results[1], results[0]);
                EXPECT_EQ(ends[1], ends[0]);
            }
        }
    }
}

TEST_F(TableDecoding, NikonLoaderGivesTheSameImageEitherWay) {
    for (const char* model : {"NIKON D1 ", "NIKON D1X"}) {
        for (const auto& stream : stream_cases()) {
            SCOPED_TRACE(std::string(model) + ", " + stream.name);
            testing::nikon_layout layout;
            layout.model = model;
            layout.curve = testing::nikon_test_curve();
            layout.start_pred = {100, 4000, 2048, 7};
            layout.stream = stream.bytes;
            const auto file = testing::write_nikon_file(layout);
            std::memset(job.camera.model, 0, sizeof job.camera.model);
            std::memcpy(job.camera.model, model, std::strlen(model));
            job.camera.byte_order = 0x4949;
            job.camera.height = 6;
            job.camera.width = std::strcmp(model, "NIKON D1X") == 0 ? 4024 : 2012;
            job.camera.cfa_pattern = 0x16161616;
            job.camera.sub_ifd_offset = static_cast<std::int32_t>(testing::nikon_sub_ifd_offset);
            std::vector<std::uint16_t> pictures[2];
            stream_position ends[2];
            // Whether the stream ran out before the picture did: both ways must count alike.
            status_code loaded[2];
            for (int way = 0; way < 2; ++way) {
                speed.huffman_tables = way != 0;
                pictures[way].assign(static_cast<std::size_t>(job.camera.height) * static_cast<std::size_t>(job.camera.width) * 4, 0);
                pixel* saved_image = job.image;
                job.image = reinterpret_cast<pixel*>(pictures[way].data());
                memory_input input(job, file, false);
                loaded[way] = nikon_d1x_read_crw(job).code();
                job.image = saved_image;
                ends[way] = position_now(input.bits);
            }
            ASSERT_EQ(pictures[1], pictures[0]);
            EXPECT_EQ(ends[1], ends[0]);
            EXPECT_EQ(loaded[1], loaded[0]);
            EXPECT_TRUE(loaded[0] == status_code::ok || loaded[0] == status_code::data_cut_short);
        }
    }
}

// Row lengths far from the cameras': shorter than a block, a block's length, and not
// dividing it, so that rows start anywhere in a block, several times in one or in none.
TEST_F(TableDecoding, PredictorsRestartAtEveryRowStartForAnyRowLength) {
    for (int row_length : {1, 3, 63, 64, 65, 100, 130}) {
        SCOPED_TRACE(row_length);
        std::mt19937 random(static_cast<std::uint32_t>(row_length));
        std::vector<std::uint16_t> samples(64 * 40);
        for (auto& sample : samples) sample = static_cast<std::uint16_t>(random() % 1024);
        const decoder_trees trees(canon_tables(1));
        memory_input input(job, testing::encode_canon_stream(samples, row_length, {1}), true);
        block_decoder decoder(input.bits, trees, row_length, speed.huffman_tables);
        decoder.start(0);
        std::vector<std::uint16_t> out(samples.size());
        decoder.decode(out.data(), 40);
        ASSERT_EQ(out, samples);
    }
}

}  // namespace
}  // namespace rawvane
