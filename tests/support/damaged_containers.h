// Hand-built CIFF heaps and TIFF chains that loop, nest without end, point
// outside the file or claim more than it holds. Every walk over them must end.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/ciff_writer.h"

namespace rawvane::testing {

struct damaged_container {
    const char* name;
    std::vector<std::uint8_t> (*build)();
    const char* model;  // the model a walk should still find, or null when anything is acceptable
};

// Little-endian files; CIFF heaps start at offset 26.
extern const std::span<const damaged_container> damaged_ciff_heaps;
extern const std::span<const damaged_container> damaged_tiff_chains;

// One block at the heap start holding `entries`, then a make-and-model entry
// for "Canon PowerShot G1" and its data; `claimed_count` overrides the entry count.
std::vector<std::uint8_t> root_block(std::vector<ciff_directory_entry> entries, std::uint16_t claimed_count = 0);
// The length of `root_block` with one entry.
std::uint32_t root_length();

}  // namespace rawvane::testing
