// The chunked conversion behind the PPM and PNG writers: every row is handed on
// once, in order, on the calling thread, holding what was converted for it,
// however the picture falls into chunks and buffers; and a stop on the handing
// side ends the conversion with no thread left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "output/picture.h"
#include "support/writer_picture.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

constexpr std::size_t row_bytes = 40;

// Row y's bytes: each pair holds y, low byte first, plus where in the row it sits.
std::uint8_t row_byte(int y, std::size_t i) {
    return static_cast<std::uint8_t>((i % 2 == 0 ? y : y >> 8) + static_cast<int>(i));
}

void fill_row(int y, std::uint8_t* row) {
    for (std::size_t i = 0; i < row_bytes; ++i) row[i] = row_byte(y, i);
}

bool holds_row(const std::uint8_t* row, int y) {
    for (std::size_t i = 0; i < row_bytes; ++i) {
        if (row[i] != row_byte(y, i)) return false;
    }
    return true;
}

// With sixteen rows at least per thread, and an eighth of the picture per chunk
// when there are two buffers, these heights fall into the chunks named.
struct chunk_case {
    const char* name;
    int height;
    int threads;
};

const chunk_case chunk_cases[] = {
    {"NoRows", 0, 2},
    {"OneChunk", 32, 2},
    {"TwoChunksTheSecondOfOneRow", 33, 2},
    {"TwoEqualChunks", 64, 2},
    {"AThirdChunkBackInTheFirstBuffer", 65, 2},
    {"NineChunksTheLastOfOneRow", 1001, 4},
    {"SixteenRowsPerThreadMakeThreeChunks", 300, 7},
    {"OneThreadOneBuffer", 101, 1},
};

class ChunkedConversion : public testing::conversion_fixture_with_param<chunk_case> {
protected:
    void SetUp() override { speed.threads = GetParam().threads; }

    testing::writer_picture picture_{job, 3, GetParam().height};
};

TEST_P(ChunkedConversion, HandsOnEveryRowInOrderOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> wrong;
    int next = 0;
    const status taken = convert_in_chunks(job, row_bytes, "test calloc failed", fill_row, [&](const std::uint8_t* row) {
        if (!holds_row(row, next) || std::this_thread::get_id() != caller) wrong.push_back(next);
        ++next;
        return status::ok();
    });
    EXPECT_TRUE(taken.is_ok());
    EXPECT_EQ(next, GetParam().height);
    EXPECT_TRUE(wrong.empty()) << "first row handed on wrong: " << wrong.front();
}

// The handing side says stop at the middle row, while the next chunk may be
// converting: no row is handed on after that, and once the call returns no
// thread converts any more (the sanitizer build would also see one writing
// into the released buffer). A picture without rows has nothing to stop.
TEST_P(ChunkedConversion, StopsWhereTheHandingSideSaysWithNoThreadLeftBehind) {
    const int height = GetParam().height;
    const int stop = height / 2;
    std::atomic<int> fills{0};
    int handed = 0;
    const status taken = convert_in_chunks(job, 
        row_bytes, "test calloc failed",
        [&](int y, std::uint8_t* row) {
            fill_row(y, row);
            ++fills;
        },
        [&](const std::uint8_t*) {
            return handed++ < stop ? status::ok() : status::system_failure(status_code::output_failed, ENOSPC);
        });
    const int fills_on_return = fills;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(taken.is_ok(), height == 0);
    EXPECT_EQ(handed, std::min(height, stop + 1));
    EXPECT_EQ(fills, fills_on_return);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChunkedConversion, ::testing::ValuesIn(chunk_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
