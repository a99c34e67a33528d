/*
 * Turns samples into a Canon stream in three layers. encode_canon_stream forms the differences and
 * carries the predictors from block to block, encode_block chooses the code values for 64
 * differences, and canon_code_writer looks up the prefix codes and appends the difference bits.
 * One writer serves the whole stream, so blocks follow each other without byte alignment, and
 * finish comes last because it pads the final byte.
 */
#include "support/canon_stream_encoder.h"

#include <array>
#include <stdexcept>

#include "decode/canon_code_tables.h"

namespace rawvane::testing {

namespace {

constexpr int block_size = 64;
constexpr std::uint8_t skip_value = 0xFF;
constexpr std::uint8_t end_of_block = 0x00;
constexpr std::uint8_t sixteen_zeros = 0xF0;

template <typename Table>
prefix_code find(const Table& codes, std::uint8_t value) {
    if (!codes[value]) throw std::invalid_argument("value has no code in this table");
    return *codes[value];
}

// Differences of one block, position 0 already turned into its change from the previous block.
void encode_block(canon_code_writer& out, const std::array<std::int32_t, block_size>& difference, bool runs,
                  bool zero_first_as_skip) {
    // Position 0 has its own code table and no run length: a zero goes out either as the skip
    // value or as size 0, and neither carries difference bits.
    if (difference[0] == 0 && zero_first_as_skip)
        out.first(skip_value);
    else
        out.first(static_cast<std::uint8_t>(difference_size(difference[0])), difference[0]);
    if (!runs) {
        for (int k = 1; k < block_size; ++k) {
            if (difference[k] == 0)
                out.second(skip_value);
            else
                out.second(static_cast<std::uint8_t>(difference_size(difference[k])), difference[k]);
        }
        return;
    }
    int run = 0;
    int last_coded = 0;
    for (int k = 1; k < block_size; ++k) {
        if (difference[k] == 0) {
            ++run;
            continue;
        }
        // The run has only the high nibble, so at most 15 zeros fit beside a size. With 35 zeros
        // before a 5, two 0xF0 codes leave a run of 3, and the final value is 3 << 4 | 3 = 0x33.
        // Zeros are written only once a non-zero difference follows; trailing ones are left to the
        // end-of-block code.
        for (; run > 15; run -= 16) out.second(sixteen_zeros);
        out.second(static_cast<std::uint8_t>(run << 4 | difference_size(difference[k])), difference[k]);
        run = 0;
        last_coded = k;
    }
    // A code that lands on the last position ends the block by itself.
    if (last_coded != block_size - 1) out.second(end_of_block);
}

}  // namespace

// The sign does not count: 5 and -5 both give 3.
int difference_size(std::int32_t difference) {
    std::uint32_t magnitude = difference < 0 ? static_cast<std::uint32_t>(-difference) : difference;
    int size = 0;
    for (; magnitude; magnitude >>= 1) ++size;
    return size;
}

canon_code_writer::canon_code_writer(int table_set)
    : first_codes_(index(canonical_codes(rawvane::first_stage_table(table_set)))),
      second_codes_(index(canonical_codes(rawvane::second_stage_table(table_set)))) {
    // 0xFF has only a leftover 16-bit code in the second stage: the first one.
    auto unused = unused_16_bit_codes(rawvane::second_stage_table(table_set));
    // This replaces whatever code the table itself may give 0xFF. at(0) throws std::out_of_range
    // if the counts leave no 16-bit code unused.
    second_codes_[skip_value] = prefix_code{unused.at(0), 16, skip_value};
}

canon_code_writer::code_by_value canon_code_writer::index(std::span<const prefix_code> codes) {
    code_by_value by_value;
    for (const prefix_code& code : codes)
        if (!by_value[code.value]) by_value[code.value] = code;
    return by_value;
}

void canon_code_writer::first(std::uint8_t value, std::int32_t difference) {
    put(find(first_codes_, value), difference);
}

void canon_code_writer::second(std::uint8_t value, std::int32_t difference) {
    put(find(second_codes_, value), difference);
}

void canon_code_writer::put(const prefix_code& code, std::int32_t difference) {
    writer_.put(code.bits, code.length);
    // The low nibble of 0xFF would read as size 15, so the skip code has to leave before the size
    // is taken.
    if (code.value == skip_value) return;
    int size = code.value & 15;
    if (size == 0) return;
    // A wrong size would shift every later bit of the stream for a decoder, so a mismatch throws
    // instead.
    if (difference_size(difference) != size) throw std::invalid_argument("difference does not match the size");
    // Negative differences are sent as difference + 2^size - 1, which clears the top bit.
    std::int32_t bits = difference > 0 ? difference : difference + ((1 << size) - 1);
    // With size 3, 5 is sent as 101 and -5 as -5 + 7 = 2, which is 010.
    writer_.put(static_cast<std::uint32_t>(bits), size);
}

std::vector<std::uint8_t> encode_canon_stream(std::span<const std::uint16_t> samples, int row_length,
                                              const canon_stream_options& options) {
    if (samples.size() % block_size != 0) throw std::invalid_argument("samples must fill whole blocks");
    canon_code_writer out(options.table_set);
    std::int32_t chain[2] = {512, 512};
    std::int32_t previous_first = 0;
    for (std::size_t start = 0; start < samples.size(); start += block_size) {
        std::array<std::int32_t, block_size> difference{};
        for (int k = 0; k < block_size; ++k) {
            std::size_t index = start + static_cast<std::size_t>(k);
            // The index runs over the whole stream, so a row may start in the middle of a block
            // and the restart still falls on the right sample. `row_length` must not be 0.
            if (index % static_cast<std::size_t>(row_length) == 0) chain[0] = chain[1] = 512;
            // A row starting 520, 500, 523 gives 520 - 512 = 8, 500 - 512 = -12 and 523 - 520 = 3.
            difference[static_cast<std::size_t>(k)] = samples[index] - chain[index % 2];
            chain[index % 2] = samples[index];
        }
        // The plain difference is saved before it is replaced: block starts of 8 and then 10 are
        // coded as 8 and 2. Unlike the chains, this value does not restart with a row.
        std::int32_t first = difference[0];
        difference[0] = first - previous_first;
        previous_first = first;
        std::size_t block = start / block_size;
        bool runs = options.coding == ac_coding::zero_runs ||
                    (options.coding == ac_coding::alternating && block % 2 == 1);
        encode_block(out, difference, runs, options.zero_first_as_skip);
    }
    return out.finish();
}

}  // namespace rawvane::testing
