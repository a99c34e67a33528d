// Decoding a stream of coded differences in segments at once, against one
// decoder walking the code tree over the whole stream.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/bit_reader.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"
#include "decode/loaders.h"
#include "decode/nikon_code_table.h"
#include "decode/split_differences.h"
#include "support/memory_input.h"
#include "support/nikon_encoder.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

using NikonLoaderInSegments = testing::conversion_fixture;

using testing::memory_input;

int nikon_size(int value) { return value; }

struct walked_stream {
    std::vector<std::int16_t> differences;
    std::uint64_t bits = 0;  // taken by all the codes
};

// The reference: one bit at a time from the start, counting every bit taken.
walked_stream walk(conversion& job, const huff_node* root, const std::vector<std::uint8_t>& bytes, std::int64_t count) {
    memory_input input(job, bytes, false);
    input.bits.start();
    walked_stream out;
    for (std::int64_t i = 0; i < count; ++i) {
        const huff_node* node = root;
        while (node->branch[0]) {
            node = node->branch[input.bits.get_bits(1)];
            ++out.bits;
        }
        const int size = node->leaf;
        const auto bits = static_cast<std::int32_t>(input.bits.get_bits(size));
        out.bits += static_cast<std::uint64_t>(size);
        out.differences.push_back(static_cast<std::int16_t>(
            size == 0 || bits >> (size - 1) ? bits : bits - ((1 << size) - 1)));
    }
    return out;
}

struct stream_case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::int64_t codes;
};

std::vector<stream_case> stream_cases() {
    std::mt19937 random(11);
    const auto random_bytes = [&](std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
        return bytes;
    };
    std::vector<stream_case> cases;
    cases.push_back({"random", random_bytes(40000), 30000});
    // Codes of 7 bits over and over: decoders started at byte boundaries stay out of
    // step with the true codes for ever, so no segment meets the next.
    cases.push_back({"zeros", std::vector<std::uint8_t>(20000, 0), 20000});
    // The zero-difference code of ten one bits, from any start.
    cases.push_back({"ones", std::vector<std::uint8_t>(20000, 0xFF), 14000});
    // Zeros with random bytes here and there: some segments meet, some do not.
    auto sparse = std::vector<std::uint8_t>(30000, 0);
    for (std::size_t i = 0; i < sparse.size(); i += 1 + random() % 4000) sparse[i] = static_cast<std::uint8_t>(random());
    cases.push_back({"mostly zeros", sparse, 30000});
    // The codes need far more than the bytes hold: the rest are one bits.
    cases.push_back({"runs off the end", random_bytes(3000), 20000});
    // The codes end early in the bytes; what follows is never used.
    cases.push_back({"ends early", random_bytes(40000), 500});
    cases.push_back({"no codes", random_bytes(100), 0});
    cases.push_back({"no bytes", {}, 300});
    return cases;
}

class SplitDifferences : public testing::conversion_fixture {
protected:
    SplitDifferences() {
        build_tree(pool_, nikon_code_table);
        lookup_->build(pool_, nikon_size, true);
    }

    huff_node pool_[32] = {};
    std::unique_ptr<huff_lookup> lookup_ = std::make_unique<huff_lookup>();
};

TEST_F(SplitDifferences, GiveWhatOneDecoderReadsFromTheStart) {
    for (const auto& stream : stream_cases()) {
        const walked_stream expected = walk(job, pool_, stream.bytes, stream.codes);
        // From 2 segments of thousands of bytes to 128 of a few dozen.
        for (int pairs : {1, 2, 3, 8, 64}) {
            SCOPED_TRACE(stream.name + ", " + std::to_string(pairs) + " pairs of segments");
            const split_differences split(*lookup_, stream.bytes, stream.codes, pairs, pairs);
            std::vector<std::int16_t> got(static_cast<std::size_t>(stream.codes));
            split.copy(0, static_cast<int>(stream.codes), got.data());
            ASSERT_EQ(got, expected.differences);
            EXPECT_EQ(split.bits_used(), expected.bits);
        }
    }
}

// Rows are copied out one at a time, anywhere, across the pieces the segments leave.
TEST_F(SplitDifferences, AnyRangeCopiesTheSameCodes) {
    const auto stream = stream_cases().front();
    const walked_stream expected = walk(job, pool_, stream.bytes, stream.codes);
    const split_differences split(*lookup_, stream.bytes, stream.codes, 4, 4);
    // In random bytes every segment that the codes reach is met, and gives a piece.
    int reached = 0;
    const auto bounds = split_differences::segment_bounds(stream.bytes.size(), 4);
    for (std::size_t k = 0; k < 8; ++k) reached += bounds[k] < split.bits_used();
    ASSERT_GT(reached, 2);
    EXPECT_EQ(split.counts().segments, 8);
    EXPECT_EQ(split.counts().meetings, reached - 1);
    EXPECT_EQ(split.counts().pieces, reached);
    std::mt19937 random(5);
    for (int i = 0; i < 500; ++i) {
        const auto first = static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(stream.codes));
        const int n = static_cast<int>(random() % static_cast<std::uint32_t>(stream.codes - first + 1));
        std::vector<std::int16_t> got(static_cast<std::size_t>(n));
        split.copy(first, n, got.data());
        ASSERT_TRUE(std::equal(got.begin(), got.end(), expected.differences.begin() + first)) << first << " + " << n;
    }
}

// Decoders started at byte boundaries in a stream of 7-bit codes never fall into
// step with the true ones where no segment begins at a multiple of 7 bytes: the
// first segment is decoded through, alone.
TEST_F(SplitDifferences, SegmentsThatNeverMeetLeaveOnePiece) {
    std::size_t length = 20000;
    const auto meets = [](std::size_t bytes) {
        const auto bounds = split_differences::segment_bounds(bytes, 4);
        return std::any_of(bounds.begin() + 1, bounds.end() - 1, [](std::uint64_t bit) { return bit / 8 % 7 == 0; });
    };
    while (meets(length)) ++length;
    const std::vector<std::uint8_t> zeros(length, 0);
    const split_differences split(*lookup_, zeros, static_cast<std::int64_t>(length), 4, 4);
    EXPECT_EQ(split.counts().segments, 8);
    EXPECT_EQ(split.counts().meetings, 0);
    EXPECT_EQ(split.counts().pieces, 1);
}

// The whole loader over a stream long enough to be cut into segments, on any number
// of threads, against the plain tree walk: the same picture and the reader left at
// the same place.
TEST_F(NikonLoaderInSegments, GivesThePlainDecodersPictureAndStreamPosition) {
    std::mt19937 random(17);
    std::vector<std::uint8_t> random_stream(1500000);
    for (auto& byte : random_stream) byte = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> zero_stream(1500000, 0);
    struct loader_case {
        const char* name;
        const std::vector<std::uint8_t>& stream;
        int rows;
    };
    // The last: the file holds far more than the codes can reach, and only what they can is split.
    for (const auto& [name, stream, rows] : {loader_case{"random", random_stream, 300}, loader_case{"zeros", zero_stream, 300},
                                             loader_case{"random, most of it past the codes", random_stream, 60}}) {
        testing::nikon_layout layout;
        layout.model = "NIKON D1X";
        layout.curve = testing::nikon_test_curve();
        layout.start_pred = {100, 4000, 2048, 7};
        layout.stream = stream;
        const auto file = testing::write_nikon_file(layout);
        std::memset(job.camera.model, 0, sizeof job.camera.model);
        std::memcpy(job.camera.model, "NIKON D1X", 9);
        job.camera.byte_order = 0x4949;
        job.camera.height = rows;
        job.camera.width = 4024;
        job.camera.cfa_pattern = 0x16161616;
        job.camera.sub_ifd_offset = static_cast<std::int32_t>(testing::nikon_sub_ifd_offset);
        struct way {
            int threads;
            bool tables;
        };
        std::vector<std::uint16_t> expected;
        std::int64_t expected_position = 0;
        std::uint32_t expected_next = 0;
        for (const way& w : {way{1, false}, way{2, true}, way{5, true}, way{16, true}}) {
            SCOPED_TRACE(std::string(name) + ", threads " + std::to_string(w.threads) +
                         (w.tables ? ", tables" : ", no tables"));
            speed.threads = w.threads;
            speed.huffman_tables = w.tables;
            std::vector<std::uint16_t> picture(static_cast<std::size_t>(job.camera.height) * 4024 * 4, 0);
            pixel* saved_image = job.image;
            job.image = reinterpret_cast<pixel*>(picture.data());
            memory_input input(job, file, false);
            EXPECT_TRUE(nikon_d1x_read_crw(job).is_ok());
            job.image = saved_image;
            const std::int64_t position = job.input.tell();
            const std::uint32_t next = input.bits.get_bits(largest_bit_request);
            if (expected.empty()) {
                expected = picture;
                expected_position = position;
                expected_next = next;
                continue;
            }
            ASSERT_TRUE(picture == expected) << "picture differs";
            EXPECT_EQ(position, expected_position);
            EXPECT_EQ(next, expected_next);
        }
    }
}

}  // namespace
}  // namespace rawvane
