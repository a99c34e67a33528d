// The hot-loop bit readers take their bytes a whole word at a time. Bytes taken
// one by one give the same bits, so only the count of such refills shows that
// the word was taken: it may come only where a 0xFF byte is to be unstuffed, or
// where the stream ends within the word.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "decode/bit_reader.h"
#include "decode/stuffed_bits.h"

namespace rawvane {
namespace {

struct stream_case {
    std::string name;
    bool stuffing;
    std::vector<std::uint8_t> bytes;
    std::int64_t data_ff_bytes;  // each followed by a stuffed byte where `stuffing`
};

void PrintTo(const stream_case& c, std::ostream* out) { *out << c.name; }

// 100,000 random data bytes, none of them 0xFF but every `ff_spacing`th.
stream_case stream(const std::string& name, bool stuffing, int ff_spacing) {
    std::mt19937 random(static_cast<unsigned>(ff_spacing));
    stream_case made{name, stuffing, {}, 0};
    for (int i = 1; i <= 100000; ++i) {
        if (i % ff_spacing == 0) {
            made.bytes.push_back(0xFF);
            ++made.data_ff_bytes;
            if (stuffing) made.bytes.push_back(static_cast<std::uint8_t>(random()));
        } else {
            made.bytes.push_back(static_cast<std::uint8_t>(random() % 0xFF));
        }
    }
    return made;
}

std::vector<stream_case> stream_cases() {
    return {stream("Plain", false, 1 << 30), stream("Stuffed", true, 1000), stream("Stuffed0xFFEvery50Bytes", true, 50)};
}

// Bits read of each stream: all but the last word's worth, in mixed widths.
constexpr std::int64_t bits_read = 8 * 100000 - 64;
// Refills within the last word of the stream, where a whole word is not there.
constexpr std::int64_t refills_at_the_end = 8;

class WordRefills : public ::testing::TestWithParam<stream_case> {
protected:
    // Reads all the bits through `take(n)`, 1 to 25 at a time.
    template <typename Take>
    static void read_all(Take&& take) {
        std::mt19937 random(7);
        for (std::int64_t done = 0; done < bits_read;) {
            const int n = static_cast<int>(std::min<std::int64_t>(1 + random() % 25, bits_read - done));
            take(n);
            done += n;
        }
    }

    // At most one refill taken byte by byte for each 0xFF data byte, the rest in words.
    void expect_words(std::int64_t bytewise_refills) const {
        EXPECT_LE(bytewise_refills, GetParam().stuffing ? GetParam().data_ff_bytes + refills_at_the_end : refills_at_the_end);
    }
};

TEST_P(WordRefills, SharedReader) {
    input_stream input;
    input.open_memory(GetParam().bytes);
    bit_reader reader(input, GetParam().stuffing);
    reader.start();
    read_all([&](int n) { reader.get_bits(n); });
    expect_words(reader.bytewise_refills());
}

TEST_P(WordRefills, HotLoopReader) {
    input_stream input;
    input.open_memory(GetParam().bytes);
    bit_reader reader(input, GetParam().stuffing);
    reader.start();
    local_bits hot(reader);
    read_all([&](int n) { hot.take(n); });
    hot.store();
    expect_words(reader.bytewise_refills());
}

TEST_P(WordRefills, StuffedStreamReader) {
    // A stream without 0xFF bytes reads the same stuffed or not.
    stuffed_bits bits(GetParam().bytes, 0);
    read_all([&](int n) { bits.take(n); });
    expect_words(bits.bytewise_refills());
}

INSTANTIATE_TEST_SUITE_P(Streams, WordRefills, ::testing::ValuesIn(stream_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

}  // namespace
}  // namespace rawvane
