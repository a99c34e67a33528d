/*
 * Packs eight 10-bit samples into ten bytes: the upper eight bits of each get a byte of their own,
 * and the low pairs share bytes 1 and 9. Blocks are joined into records, and records into the
 * two-field order of the output.
 */
#include "support/ps600_encoder.h"

namespace rawvane::testing {

std::array<std::uint8_t, 10> pack_ps600_block(std::span<const std::uint16_t, 8> samples) {
    constexpr int high_byte_of[8] = {0, 2, 3, 4, 5, 6, 7, 8};
    std::array<std::uint8_t, 10> block{};
    for (int k = 0; k < 8; ++k) {
        block[static_cast<std::size_t>(high_byte_of[k])] = static_cast<std::uint8_t>(samples[static_cast<std::size_t>(k)] >> 2);
    }
    for (int k = 0; k < 4; ++k) {
        unsigned first_low = samples[static_cast<std::size_t>(k)] & 3u;
        unsigned last_low = samples[static_cast<std::size_t>(4 + k)] & 3u;
        // The two shared bytes run in opposite directions: sample 0 takes the top two bits of byte
        // 1, while sample 4 takes the lowest two of byte 9.
        block[1] = static_cast<std::uint8_t>(block[1] | first_low << (6 - 2 * k));
        block[9] = static_cast<std::uint8_t>(block[9] | last_low << (2 * k));
    }
    return block;
}

std::vector<std::uint8_t> pack_ps600_record(std::span<const std::uint16_t> samples) {
    std::vector<std::uint8_t> out;
    for (std::size_t start = 0; start + 8 <= samples.size(); start += 8) {
        auto block = pack_ps600_block(samples.subspan(start).first<8>());
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<std::uint8_t> pack_ps600_rows(const sensor_array& sensor) {
    std::vector<std::uint8_t> out;
    // Even rows go first, then odd ones: five rows come out as 0, 2, 4, 1, 3.
    for (int first : {0, 1}) {
        for (int r = first; r < sensor.rows; r += 2) {
            auto record = pack_ps600_record(sensor.row(r));
            out.insert(out.end(), record.begin(), record.end());
        }
    }
    return out;
}

}  // namespace rawvane::testing
