// Writes TIFF-structured files (header, then a chain of IFDs) for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/byte_image.h"

namespace rawvane::testing {

struct tiff_entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;
};

// Writes the header (byte order of `file`, 42, the first IFD's offset) and each
// IFD at its offset, chained in the order given; the last one's next offset is 0.
void write_tiff(byte_image& file, const std::vector<std::pair<std::uint32_t, std::vector<tiff_entry>>>& ifds);

// Writes `text` and a zero byte at `offset`; returns the offset for an entry's value.
std::uint32_t place_string(byte_image& file, std::size_t offset, const std::string& text);

}  // namespace rawvane::testing
