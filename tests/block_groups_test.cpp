// The Canon compressed stream decoded in segments at once, against one decoder
// reading it from its start: every sample of every group, the sum the stores
// return, and where the shared bit reader is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/bit_reader.h"
#include "decode/block_groups.h"
#include "decode/huffman_tree.h"
#include "decode/loaders.h"
#include "decode/nikon_code_table.h"
#include "support/canon_stream_encoder.h"
#include "support/compressed_canon_files.h"
#include "support/memory_input.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using testing::ac_coding;
using testing::canon_stream_options;
using testing::memory_input;

struct reader_end {
    std::int64_t position;
    std::uint32_t buffer;
    int count;
    std::int64_t made_up;  // data bytes made up past the end of the file
    bool operator==(const reader_end&) const = default;
};

reader_end reader_now(const bit_reader& reader) {
    return {reader.input().tell(), reader.held_bits(), reader.held_count(), reader.bytes_past_end()};
}

struct decoded_groups {
    std::vector<std::uint16_t> samples;  // group after group
    std::int64_t sum = 0;
    reader_end end{};
    decoding_counts report;
};

// Every group's samples copied out; each store returns a sum of its group's
// samples, so that the total shows every group stored once.
decoded_groups decode(conversion& job, const std::vector<std::uint8_t>& file, const block_groups& groups, int segments) {
    memory_input input(job, file, true);
    decoded_groups out;
    const std::size_t group_samples = static_cast<std::size_t>(groups.blocks) * 64;
    out.samples.resize(group_samples * static_cast<std::size_t>(groups.count));
    const group_store store = [&](int group, std::uint16_t* samples) {
        std::copy(samples, samples + group_samples, out.samples.begin() + static_cast<std::ptrdiff_t>(group_samples * group));
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < group_samples; i += 7) sum += samples[i] * (i + 1);
        return sum;
    };
    const decoder_trees trees(job.camera.trees);
    const block_source source{job, input.bits, trees};
    const status decoded = segments == 0
                               ? decode_block_groups_serially(source, groups, store, out.sum)
                               : decode_block_groups_in_segments(source, groups, segments, store, out.sum, &out.report);
    EXPECT_TRUE(decoded.is_ok());
    out.end = reader_now(input.bits);
    return out;
}

// Samples 0 to 1023 with smooth stretches, flat stretches (long zero runs) and
// jumps between the extremes (the largest differences).
std::vector<std::uint16_t> scene(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint16_t> samples(count);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < count; ++i) {
        switch ((i / 97 + seed) % 4) {
            case 0: samples[i] = static_cast<std::uint16_t>((i * 7) % 1024); break;
            case 1: samples[i] = static_cast<std::uint16_t>(300 + (i / 200) % 5); break;
            case 2: samples[i] = random() % 2 ? 1023 : 0; break;
            default: samples[i] = static_cast<std::uint16_t>(random() % 1024); break;
        }
    }
    return samples;
}

std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint32_t seed, int ff_in_256 = 1) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) byte = random() % 256 < static_cast<unsigned>(ff_in_256) ? 0xFF : static_cast<std::uint8_t>(random());
    return bytes;
}

constexpr int row_length = 2376;
constexpr int rows_per_group = 8;
constexpr int blocks_per_group = row_length * rows_per_group / 64;

struct stream_case {
    std::string name;
    int table_set;  // -1: the Nikon tree as the first tree, as a Nikon file leaves it
    std::vector<std::uint8_t> file;
    std::int32_t offset;
    int groups;
};

// `stream` at file offset 540, behind and before bytes of another kind.
std::vector<std::uint8_t> in_file(const std::vector<std::uint8_t>& stream, std::size_t after = 0) {
    std::vector<std::uint8_t> file = random_bytes(540, 3);
    file.insert(file.end(), stream.begin(), stream.end());
    const auto tail = random_bytes(after, 4);
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

std::vector<std::uint8_t> encoded(int groups, int table_set, ac_coding coding, std::uint32_t seed,
                                  std::uint16_t flat = 0) {
    const std::size_t count = static_cast<std::size_t>(groups) * blocks_per_group * 64;
    std::vector<std::uint16_t> samples = flat ? std::vector<std::uint16_t>(count, flat) : scene(count, seed);
    return testing::encode_canon_stream(samples, row_length, canon_stream_options{table_set, coding, table_set == 1});
}

std::vector<stream_case> stream_cases() {
    std::vector<stream_case> cases;
    const std::pair<ac_coding, const char*> codings[] = {{ac_coding::zero_runs, "Runs"},
                                                         {ac_coding::one_code_per_position, "PerPosition"},
                                                         {ac_coding::alternating, "Alternating"}};
    for (int set = 0; set < 3; ++set)
        for (auto [coding, coding_name] : codings)
            cases.push_back({"Set" + std::to_string(set) + coding_name, set,
                             in_file(encoded(12, set, coding, 20 + static_cast<std::uint32_t>(set)), 5000), 540, 12});
    // Zero differences coded one by one: the 16-bit skip code, 0xFF bytes all through.
    cases.push_back({"StuffingEverywhere", 0, in_file(encoded(6, 0, ac_coding::one_code_per_position, 0, 512)), 540, 6});
    // Half of the positions skipped, half with differences: 0xFF bytes here and there.
    std::vector<std::uint16_t> sparse = scene(static_cast<std::size_t>(8) * blocks_per_group * 64, 9);
    for (std::size_t i = 0; i < sparse.size(); i += 2) sparse[i] = sparse[i >= 2 ? i - 2 : 0];
    cases.push_back({"StuffingHereAndThere", 2,
                     in_file(testing::encode_canon_stream(sparse, row_length, {2, ac_coding::one_code_per_position, false})),
                     540, 8});
    // A flat scene in runs: every block its first code and an end of block.
    cases.push_back({"RunsOfEndOfBlock", 1, in_file(encoded(40, 1, ac_coding::zero_runs, 0, 700), 200000), 540, 40});
    auto whole = encoded(16, 0, ac_coding::alternating, 7);
    cases.push_back({"CutShort", 0, in_file(std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 3)),
                     540, 16});
    auto flipped = whole;
    for (std::size_t i = 11; i < flipped.size(); i += 997) flipped[i] ^= 0x24;
    cases.push_back({"Flipped", 0, in_file(flipped), 540, 16});
    cases.push_back({"RandomBytes", 2, random_bytes(400000, 5), 540, 30});
    cases.push_back({"RandomBytesAThirdOfThem0xFF", 1, random_bytes(300000, 6, 85), 540, 30});
    cases.push_back({"RandomBytesAfterANikonFile", -1, random_bytes(300000, 8), 540, 30});
    // Codes that repeat every few bytes: decoders started at byte boundaries may stay out of step.
    cases.push_back({"Zeros", 0, std::vector<std::uint8_t>(200000, 0), 540, 20});
    cases.push_back({"StartPastTheEnd", 0, random_bytes(300, 10), 1000, 3});
    cases.push_back({"NoGroups", 0, random_bytes(3000, 11), 540, 0});
    return cases;
}

using BlockGroups = testing::conversion_fixture;

// A Canon table set, or (below 0) the Nikon tree in the first pool as a Nikon file leaves it.
void use_trees(conversion& job, int table_set) {
    job.camera.trees = table_set >= 0 ? canon_tables(static_cast<std::uint32_t>(table_set))
                                  : decoder_tables{tree_table::nikon, tree_table::canon_set_0};
}

TEST_F(BlockGroups, SegmentsGiveWhatOneDecoderReadsFromTheStart) {
    job.camera.sensor_width = row_length;
    for (const auto& c : stream_cases()) {
        use_trees(job, c.table_set);
        const block_groups groups{c.offset, c.groups, blocks_per_group, static_cast<std::size_t>(blocks_per_group) * 64};
        const decoded_groups expected = decode(job, c.file, groups, 0);
        // From 2 segments of many thousand bytes to 64 of a few hundred.
        for (int segments : {2, 3, 8, 64}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(segments) + " segments");
            const decoded_groups got = decode(job, c.file, groups, segments);
            ASSERT_TRUE(got.samples == expected.samples) << "samples differ";
            EXPECT_EQ(got.sum, expected.sum);
            EXPECT_EQ(got.end, expected.end);
            EXPECT_LE(got.report.segments, segments);
        }
    }
}

// Where the segments cannot be joined, or a group not rebuilt on its own, one
// decoder reads the stream, and the result is the same.
TEST_F(BlockGroups, StreamsThatCannotBeSplitAreReadByOneDecoder) {
    struct refusal {
        const char* name;
        std::function<void(block_groups&)> make;
    };
    const refusal refusals[] = {
        {"tables switched off", [this](block_groups&) { speed.huffman_tables = false; }},
        {"trees never built", [this](block_groups&) { job.camera.trees = {}; }},
        {"groups that do not start at rows", [this](block_groups&) { job.camera.sensor_width = 1000; }},
        {"scratch the blocks do not fill", [](block_groups& groups) { groups.samples += 40; }},
    };
    const auto file = in_file(encoded(6, 0, ac_coding::alternating, 12));
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        job.camera.trees = canon_tables(0);
        job.camera.sensor_width = row_length;
        speed.huffman_tables = true;
        block_groups groups{540, 6, blocks_per_group, static_cast<std::size_t>(blocks_per_group) * 64};
        r.make(groups);
        const decoded_groups expected = decode(job, file, groups, 0);
        const decoded_groups got = decode(job, file, groups, 8);
        EXPECT_EQ(got.report.segments, 1);
        ASSERT_TRUE(got.samples == expected.samples);
        EXPECT_EQ(got.end, expected.end);
    }
}

// The split is a speed path: on the streams the cameras write, every segment
// is met by the true decoding, and the blocks come from all of them. A fault
// that kept them apart would still give the right samples, by decoding on
// alone, and only this shows it.
TEST_F(BlockGroups, CameraStreamsAreJoinedFromEverySegment) {
    for (const auto* model : testing::compressed_canon_cameras) {
        const auto c = testing::with_height(*model, 160);
        const auto sensor = testing::compressed_scene(c, 40);
        const int rows = c.low_bits ? 4 : (c.sensor_width == 2144 ? 2 : 8);
        const block_groups groups{540, c.sensor_height() / rows, c.sensor_width * rows / 64,
                                  static_cast<std::size_t>(c.sensor_width) * static_cast<std::size_t>(rows)};
        job.camera.sensor_width = c.sensor_width;
        for (int set = 0; set < 3; ++set) {
            SCOPED_TRACE(std::string(c.name) + ", table set " + std::to_string(set));
            job.camera.trees = canon_tables(static_cast<std::uint32_t>(set));
            auto raw = testing::encode_canon_stream(sensor.stream.samples, c.sensor_width,
                                                    {set, ac_coding::alternating, set == 1});
            const auto file = in_file(raw);
            const decoded_groups got = decode(job, file, groups, 8);
            EXPECT_EQ(got.report.meetings, 7);
            EXPECT_EQ(got.report.pieces, 8);
            ASSERT_TRUE(got.samples == decode(job, file, groups, 0).samples);
        }
    }
}

// The choice a loader's call makes: segments with several threads, one decoder
// with one thread or without the tables.
TEST_F(BlockGroups, SegmentsWithSeveralThreadsOnly) {
    job.camera.trees = canon_tables(2);
    job.camera.sensor_width = row_length;
    const auto file = in_file(encoded(24, 2, ac_coding::zero_runs, 13));
    const block_groups groups{540, 24, blocks_per_group, static_cast<std::size_t>(blocks_per_group) * 64};
    struct setting {
        int threads;
        bool tables;
        bool split;
    };
    for (const setting& s : {setting{4, true, true}, setting{1, true, false}, setting{4, false, false}}) {
        SCOPED_TRACE("threads " + std::to_string(s.threads) + (s.tables ? ", tables" : ", no tables"));
        speed.threads = s.threads;
        speed.huffman_tables = s.tables;
        memory_input input(job, file, true);
        decoding_counts report;
        std::int64_t masked = 0;
        const decoder_trees trees(job.camera.trees);
        EXPECT_TRUE(decode_block_groups({job, input.bits, trees}, groups, [](int, std::uint16_t*) { return std::int64_t{0}; },
                                        masked, &report)
                        .is_ok());
        EXPECT_EQ(report.segments > 1, s.split);
        if (s.split) {
            EXPECT_EQ(report.meetings, report.segments - 1);
        }
    }
}

// The loaders over whole files on any number of threads, against the plain
// tree walk: the same picture, the same black level, the reader left in the same
// place, also where the sensor claims fewer rows than the image needs and the
// last image rows have no stream rows.
TEST_F(BlockGroups, LoadersGiveThePlainDecodersPictureAndStreamEnd) {
    for (const auto* model : testing::compressed_canon_cameras) {
        for (const int rows_missing : {0, 30}) {
            const auto c = testing::with_height(*model, 120);
            const int set = c.low_bits ? 1 : 2;
            const auto file = testing::make_compressed_canon_file(c, testing::compressed_scene(c, 33), set);
            struct way {
                int threads;
                bool tables;
            };
            std::vector<std::uint16_t> expected;
            std::int32_t expected_black = 0;
            std::int64_t expected_end = 0;  // where the loader leaves the file
            for (const way& w : {way{1, false}, way{1, true}, way{4, true}, way{16, true}}) {
                SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(w.threads) +
                             (w.tables ? ", tables" : ", no tables") + ", rows missing " + std::to_string(rows_missing));
                speed.threads = w.threads;
                speed.huffman_tables = w.tables;
                job.camera.height = c.height;
                job.camera.width = c.width;
                job.camera.cfa_pattern = c.cfa_pattern;
                job.camera.sensor_width = c.sensor_width;
                job.camera.sensor_height = c.sensor_height() - rows_missing;
                job.camera.black = 0;
                job.camera.trees = canon_tables(static_cast<std::uint32_t>(set));
                std::vector<std::uint16_t> picture(static_cast<std::size_t>(c.height) * static_cast<std::size_t>(c.width) * 4);
                job.image = reinterpret_cast<pixel*>(picture.data());
                memory_input input(job, file, true);
                const auto loader = c.low_bits ? d30_read_crw
                                    : c.sensor_width == 1944 ? pro90_read_crw
                                    : c.sensor_width == 2144 ? g1_read_crw
                                                             : g2_read_crw;
                ASSERT_TRUE(loader(job).is_ok());
                if (expected.empty()) {
                    expected = picture;
                    expected_black = job.camera.black;
                    expected_end = job.input.tell();
                    continue;
                }
                ASSERT_TRUE(picture == expected) << "picture differs";
                EXPECT_EQ(job.camera.black, expected_black);
                EXPECT_EQ(job.input.tell(), expected_end);
            }
        }
    }
}

}  // namespace
}  // namespace rawvane
