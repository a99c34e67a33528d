/*
 * Numbers the codes by counting up within a length and doubling on the way to the next; the unused
 * codes are then whatever lies above the last number given out.
 */
#include "support/canonical_codes.h"

namespace rawvane::testing {

std::vector<prefix_code> canonical_codes(std::span<const std::uint8_t> table) {
    std::vector<prefix_code> codes;
    std::uint32_t next = 0;
    std::size_t value_at = 16;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table[static_cast<std::size_t>(length - 1)]; ++i) {
            prefix_code code;
            code.bits = next++;
            code.length = length;
            // A table with fewer values than its counts promise gets 0 for the rest.
            code.value = value_at < table.size() ? table[value_at] : 0;
            ++value_at;
            codes.push_back(code);
        }
        // Counts 0, 2, 3 give 00 and 01, then 2 << 1 = 4 starts the next length: 100, 101, 110.
        next <<= 1;
    }
    return codes;
}

std::vector<std::uint32_t> unused_16_bit_codes(std::span<const std::uint8_t> table) {
    auto codes = canonical_codes(table);
    std::uint32_t first = 0;
    if (!codes.empty()) {
        const prefix_code& last = codes.back();
        // After a last code 110, this is 7 << 13 = 0xE000.
        first = (last.bits + 1) << (16 - last.length);
    }
    std::vector<std::uint32_t> unused;
    for (std::uint32_t code = first; code <= 0xFFFF; ++code) unused.push_back(code);
    return unused;
}

std::optional<prefix_code> code_for(std::span<const prefix_code> codes, std::uint8_t value) {
    for (const prefix_code& code : codes)
        if (code.value == value) return code;
    return std::nullopt;
}

}  // namespace rawvane::testing
