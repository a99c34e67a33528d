/*
 * Lays out a TIFF header and its IFDs at offsets the caller chooses, in the byte order of the
 * file. Nothing checks that IFDs, strings and other data keep clear of each other, so the caller
 * has to leave room.
 */
#include "support/tiff_writer.h"

namespace rawvane::testing {

namespace {

constexpr std::size_t ifd_entry_size = 12;

}  // namespace

void write_tiff(byte_image& file, const std::vector<std::pair<std::uint32_t, std::vector<tiff_entry>>>& ifds) {
    const std::uint8_t order = file.big_endian ? 'M' : 'I';
    const std::uint8_t order_bytes[] = {order, order};
    file.bytes(0, order_bytes);
    file.u16(2, 42);
    file.u32(4, ifds.empty() ? 0 : ifds.front().first);
    for (std::size_t i = 0; i < ifds.size(); ++i) {
        const auto& [offset, entries] = ifds[i];
        file.u16(offset, static_cast<std::uint16_t>(entries.size()));
        for (std::size_t e = 0; e < entries.size(); ++e) {
            // An IFD at 8 with two entries has them at 10 and 22 and its next offset at 34, so it
            // ends at 38.
            std::size_t at = offset + 2 + ifd_entry_size * e;
            file.u16(at, entries[e].tag);
            file.u16(at + 2, entries[e].type);
            file.u32(at + 4, entries[e].count);
            file.u32(at + 8, entries[e].value);
        }
        std::uint32_t next = i + 1 < ifds.size() ? ifds[i + 1].first : 0;
        file.u32(offset + 2 + ifd_entry_size * entries.size(), next);
    }
}

// The entry's count has to include the zero byte.
std::uint32_t place_string(byte_image& file, std::size_t offset, const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    file.bytes(offset, bytes);
    return static_cast<std::uint32_t>(offset);
}

}  // namespace rawvane::testing
