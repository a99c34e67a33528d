// Writes CIFF files (a header, then a heap of nested directory blocks) for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/byte_image.h"

namespace rawvane::testing {

// An entry with children is written as a nested block built from them (a
// sub-directory); an entry without children carries `data` as given.
struct ciff_entry {
    std::uint16_t tag = 0;
    std::vector<std::uint8_t> data;
    std::vector<ciff_entry> children;
};

struct ciff_layout {
    bool big_endian = false;
    std::uint32_t header_length = 26;
    // Placed first in the root heap, so it starts at file offset header_length.
    std::vector<std::uint8_t> raw;
    std::vector<ciff_entry> root;
};

std::vector<std::uint8_t> write_ciff(const ciff_layout& layout);

// Tag 0x080a: the maker and the model, each zero-terminated.
ciff_entry make_and_model_entry(const std::string& maker, const std::string& model);
// Tag 0x1031: an unused 16-bit field, then width and height.
ciff_entry sensor_info_entry(std::uint16_t width, std::uint16_t height, bool big_endian);
// Tag 0x1835: the 32-bit decoder table number.
ciff_entry decoder_table_entry(std::uint32_t table, bool big_endian);

// Pieces for hand-built files, most of them deliberately damaged.
struct ciff_directory_entry {
    std::uint16_t tag = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;  // from the start of the block holding the directory
};
// Byte order of `file`, header_length at 2, the signature at 6.
void put_ciff_header(byte_image& file, std::uint32_t header_length);
// The entry count and the 10-byte entries at `at`; returns the offset just past them.
std::size_t put_ciff_directory(byte_image& file, std::size_t at, const std::vector<ciff_directory_entry>& entries);

struct canon_file_options {
    bool big_endian = false;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> sensor_size;  // width, height
    std::optional<std::uint32_t> decoder_table;
};

// A file shaped like a camera's: `raw` at the start of the heap, the maker
// "Canon" and `model` (the full model string, e.g. "Canon PowerShot G1") in a
// 0x300a sub-directory, the sensor and decoder entries in a 0x300b one.
std::vector<std::uint8_t> canon_file(const std::string& model, std::vector<std::uint8_t> raw,
                                     const canon_file_options& options);

}  // namespace rawvane::testing
