// Unpackers of the two uncompressed 10-bit layouts, where 10 bytes hold eight
// samples. Kept apart from the loaders so they can be measured and replaced
// by faster versions without touching the row handling.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rawvane {

constexpr std::size_t group_bytes = 10;
constexpr std::size_t group_samples = 8;

// The A5 / A50 / Pro70 group: five little-endian 16-bit words that together
// form one 80-bit string, cut from the top into eight 10-bit samples.
inline void unpack_packed10_group(std::span<const std::uint8_t, group_bytes> b,
                                  std::span<std::uint16_t, group_samples> s) {
    s[0] = static_cast<std::uint16_t>(b[1] << 2 | b[0] >> 6);
    s[1] = static_cast<std::uint16_t>((b[0] & 63) << 4 | b[3] >> 4);
    s[2] = static_cast<std::uint16_t>((b[3] & 15) << 6 | b[2] >> 2);
    s[3] = static_cast<std::uint16_t>((b[2] & 3) << 8 | b[5]);
    s[4] = static_cast<std::uint16_t>(b[4] << 2 | b[7] >> 6);
    s[5] = static_cast<std::uint16_t>((b[7] & 63) << 4 | b[6] >> 4);
    s[6] = static_cast<std::uint16_t>((b[6] & 15) << 6 | b[9] >> 2);
    s[7] = static_cast<std::uint16_t>((b[9] & 3) << 8 | b[8]);
}

// The PowerShot 600 block: eight high bytes (c0, c2..c8); c1 carries the low
// bits of the first four samples from its top down, c9 those of the last four
// from its bottom up.
inline void unpack_ps600_block(std::span<const std::uint8_t, group_bytes> c,
                               std::span<std::uint16_t, group_samples> s) {
    s[0] = static_cast<std::uint16_t>(c[0] << 2 | c[1] >> 6);
    s[1] = static_cast<std::uint16_t>(c[2] << 2 | (c[1] >> 4 & 3));
    s[2] = static_cast<std::uint16_t>(c[3] << 2 | (c[1] >> 2 & 3));
    s[3] = static_cast<std::uint16_t>(c[4] << 2 | (c[1] & 3));
    s[4] = static_cast<std::uint16_t>(c[5] << 2 | (c[9] & 3));
    s[5] = static_cast<std::uint16_t>(c[6] << 2 | (c[9] >> 2 & 3));
    s[6] = static_cast<std::uint16_t>(c[7] << 2 | (c[9] >> 4 & 3));
    s[7] = static_cast<std::uint16_t>(c[8] << 2 | c[9] >> 6);
}

using group_unpacker = void (*)(std::span<const std::uint8_t, group_bytes>,
                                std::span<std::uint16_t, group_samples>);

// Unpacks every whole group of `record` that has room in `samples`.
inline void unpack_groups(group_unpacker unpack, std::span<const std::uint8_t> record,
                          std::span<std::uint16_t> samples) {
    std::size_t groups = std::min(record.size() / group_bytes, samples.size() / group_samples);
    for (std::size_t g = 0; g < groups; ++g) {
        unpack(record.subspan(g * group_bytes).first<group_bytes>(),
               samples.subspan(g * group_samples).first<group_samples>());
    }
}

}  // namespace rawvane
