// Encoder of the Canon compressed sensor stream, written from the format:
// samples in raster order, cut into 64-sample blocks; two interleaved
// predictor chains (even and odd stream positions) that restart from 512 at
// every row start; the first difference of each block coded as its change
// from the previous block's; codes chosen from the camera's code tables by
// canonical construction; 0x00 stuffed after every 0xFF byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "support/bit_writer.h"
#include "support/canonical_codes.h"

namespace rawvane::testing {

// Writes single codes of one table set: a code for a value, then, when the
// value's low nibble is a size, that many difference bits.
class canon_code_writer {
public:
    explicit canon_code_writer(int table_set);

    // A first-stage (position 0) or second-stage code and its difference.
    void first(std::uint8_t value, std::int32_t difference = 0);
    void second(std::uint8_t value, std::int32_t difference = 0);
    // Raw bits, for streams the code tables cannot express.
    void bits(std::uint32_t bits, int length) { writer_.put(bits, length); }

    std::vector<std::uint8_t> finish() { return writer_.finish(); }

private:
    void put(const prefix_code& code, std::int32_t difference);

    using code_by_value = std::array<std::optional<prefix_code>, 256>;
    static code_by_value index(std::span<const prefix_code> codes);

    bit_writer writer_{true};
    code_by_value first_codes_;
    code_by_value second_codes_;
};

// Number of bits that hold |difference| (0 for 0): the size nibble of its code.
int difference_size(std::int32_t difference);

enum class ac_coding {
    one_code_per_position,  // run 0 for every non-zero difference, the skip code 0xFF for each zero
    zero_runs,              // runs of zeros, 0xF0 for 16 of them, end of block after the last non-zero
    alternating,            // the two above, block by block
};

struct canon_stream_options {
    int table_set = 0;
    ac_coding coding = ac_coding::zero_runs;
    // Code a first difference of 0 as the skip value 0xFF instead of size 0.
    bool zero_first_as_skip = false;
};

// `samples` (a multiple of 64 of them) in rows of `row_length`. Values must
// differ from their predictor by what the tables can code (10-bit samples do).
std::vector<std::uint8_t> encode_canon_stream(std::span<const std::uint16_t> samples, int row_length,
                                              const canon_stream_options& options);

}  // namespace rawvane::testing
