/*
 * Packs sensor rows in groups of eight samples, 8 * 10 bits filling exactly 10 bytes, and appends
 * the groups row by row. Samples left over at the end of a row are not written.
 */
#include "support/packed10_encoder.h"

#include <bitset>

namespace rawvane::testing {

std::array<std::uint8_t, 10> pack_packed10_group(std::span<const std::uint16_t, 8> samples) {
    // bits[79] is the most significant bit of the string, the first bit of s0.
    std::bitset<80> bits;
    int position = 79;
    for (std::uint16_t sample : samples) {
        // The first sample fills bits 79 to 70, the second 69 to 60; anything above a sample's low
        // ten bits is dropped.
        for (int bit = 9; bit >= 0; --bit) bits[static_cast<std::size_t>(position--)] = (sample >> bit) & 1;
    }
    std::array<std::uint8_t, 10> group{};
    for (int word = 0; word < 5; ++word) {
        unsigned value = 0;
        for (int bit = 0; bit < 16; ++bit) {
            // Word 0 gathers bits 79 to 64. A first sample of 0x3ff followed by zeros gives
            // 0xffc0, stored as c0 ff.
            value = value << 1 | static_cast<unsigned>(bits[static_cast<std::size_t>(79 - word * 16 - bit)]);
        }
        group[static_cast<std::size_t>(2 * word)] = static_cast<std::uint8_t>(value & 0xff);
        group[static_cast<std::size_t>(2 * word + 1)] = static_cast<std::uint8_t>(value >> 8);
    }
    return group;
}

std::vector<std::uint8_t> pack_packed10_rows(const sensor_array& sensor) {
    std::vector<std::uint8_t> out;
    for (int r = 0; r < sensor.rows; ++r) {
        auto row = sensor.row(r);
        for (std::size_t start = 0; start + 8 <= row.size(); start += 8) {
            auto group = pack_packed10_group(row.subspan(start).first<8>());
            out.insert(out.end(), group.begin(), group.end());
        }
    }
    return out;
}

}  // namespace rawvane::testing
