/*
 * Checks the two unpackers that turn ten bytes into eight 10-bit samples, one per layout, against
 * test encoders that go the other way. A table of byte groups and samples is run in both
 * directions, then a round trip puts each 10-bit value in each position. The round trip alone
 * would pass if encoder and unpacker shared a mistake, which is why the table pins both to fixed
 * bytes. A last test unpacks a whole row.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "decode/ten_byte_groups.h"
#include "support/packed10_encoder.h"
#include "support/ps600_encoder.h"

namespace rawvane {
namespace {

using group = std::array<std::uint8_t, 10>;
using samples = std::array<std::uint16_t, 8>;

enum class layout { packed10, ps600 };

samples unpack(layout which, const group& bytes) {
    samples out{};
    (which == layout::packed10 ? unpack_packed10_group : unpack_ps600_block)(bytes, out);
    return out;
}

group pack(layout which, const samples& values) {
    return which == layout::packed10 ? testing::pack_packed10_group(values) : testing::pack_ps600_block(values);
}

struct group_case {
    const char* name;
    layout which;
    group bytes;
    samples values;
};

// Bytes and samples left out of an entry are zero. In Packed10HighByteOfFirstWord the bytes {0, 1}
// form the little-endian word 256, whose top ten bits give 256 >> 6 = 4. In Ps600Counting the
// fifth sample is byte 5 times 4 plus the low two bits of byte 9: 6 * 4 + (10 & 3) = 26.
const group_case group_cases[] = {
    {"Packed10Counting", layout::packed10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {8, 16, 256, 774, 20, 128, 450, 521}},
    {"Packed10AllOnes", layout::packed10, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
     {1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023}},
    {"Packed10HighByteOfFirstWord", layout::packed10, {0, 1}, {4}},
    {"Packed10TopBitOfFirstByte", layout::packed10, {0x80}, {2}},
    {"Packed10LowByteOfThirdWord", layout::packed10, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 1}},
    {"Ps600Counting", layout::ps600, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {4, 12, 16, 22, 26, 30, 32, 36}},
    {"Ps600AllOnes", layout::ps600, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
     {1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023}},
    {"Ps600LowBitBytesRunOppositeWays", layout::ps600, {0, 0xE4, 0, 0, 0, 0, 0, 0, 0, 0x1B}, {3, 2, 1, 0, 3, 2, 1, 0}},
    {"Ps600HighBytesSkipTheSharedOne", layout::ps600, {1, 0, 2, 3, 4, 5, 6, 7, 8, 0}, {4, 8, 12, 16, 20, 24, 28, 32}},
};

class GroupExample : public ::testing::TestWithParam<group_case> {};

TEST_P(GroupExample, UnpacksToTheListedSamples) {
    EXPECT_EQ(unpack(GetParam().which, GetParam().bytes), GetParam().values);
}

TEST_P(GroupExample, TestEncoderPacksTheSamplesToTheListedBytes) {
    EXPECT_EQ(pack(GetParam().which, GetParam().values), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(TenByteGroups, GroupExample, ::testing::ValuesIn(group_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class GroupRoundTrip : public ::testing::TestWithParam<layout> {};

TEST_P(GroupRoundTrip, EveryValueInEveryPositionComesBack) {
    for (int v = 0; v < 1024; ++v) {
        samples values{};
        // The offsets 131 * k run from 0 to 917, all different below 1024, so the eight samples of
        // a group always differ and swapped positions show.
        for (int k = 0; k < 8; ++k) values[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>((v + 131 * k) % 1024);
        ASSERT_EQ(unpack(GetParam(), pack(GetParam(), values)), values) << "first sample " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(TenByteGroups, GroupRoundTrip, ::testing::Values(layout::packed10, layout::ps600),
                         [](const auto& test_case) { return test_case.param == layout::packed10 ? "Packed10" : "Ps600"; });

TEST(TenByteGroups, RowUnpackStopsAtTheShorterOfRecordAndRow) {
    // 25 bytes hold two whole groups; the half group and the row's spare room stay untouched.
    std::array<std::uint8_t, 25> record;
    record.fill(0xFF);
    std::array<std::uint16_t, 24> row;
    // A value that all-ones groups cannot unpack to, so untouched samples can be told from written
    // ones.
    row.fill(7);
    unpack_groups(unpack_packed10_group, record, row);
    for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i], i < 16 ? 1023 : 7) << i;
}

}  // namespace
}  // namespace rawvane
