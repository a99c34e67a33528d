// CIFF heaps and TIFF chains built to make a container walk do as much work as
// their structure can ask for: sub-directories fanning out to shared blocks,
// deep nesting, long, looping and overlapping IFD chains, and many strings
// running into one long stretch without a zero byte. Each names its model last,
// in walk order, so a walk that gives up early ends without it. Little-endian;
// CIFF heaps start at offset 26.
#pragma once

#include <cstdint>
#include <vector>

namespace rawvane::testing {

// The model every builder here names: "Canon PowerShot G1" (CIFF), "NIKON D1X" (TIFF).
extern const char* const costly_ciff_model;
extern const char* const costly_tiff_model;

// A root block, then one block per level: the block of level i holds
// `fan_outs[i]` sub-directory entries all pointing at the one block of level
// i + 1, the root's coming first; the last block holds `leaf_entries`
// sensor-information entries. The root ends with the make-and-model entry.
// Directories visited: 1 + f0 (1 + f1 (1 + ...)); entries read likewise.
std::vector<std::uint8_t> ciff_fan_out(const std::vector<int>& fan_outs, int leaf_entries);

// The costliest heap within the default caps: the scan cap used up by makers
// at successive zero bytes, then a chain as deep as the depth cap, fanning out
// at its end to a leaf block until the directory and entry caps are used up.
std::vector<std::uint8_t> ciff_every_cap_at_once();

// Blocks nested `depth` deep (the root counts as 1), each in the one before,
// the make-and-model entry in the innermost.
std::vector<std::uint8_t> ciff_nested(int depth);

// `entries` entries read before the make-and-model entry, which is the last of
// the root: entries that name nothing, some of them in sub-directories of up
// to 65,535 (each sub-directory entry counted as one of `entries`).
std::vector<std::uint8_t> ciff_entries_before_model(int entries);

// `entries` make-and-model entries whose maker strings start at successive
// bytes of one run of `run_length` non-zero bytes ending at the heap's final
// zero bytes, then the make-and-model entry.
std::vector<std::uint8_t> ciff_maker_run(int entries, int run_length);

// `entries` make-and-model entries whose maker strings start at successive
// zero bytes, each one an empty string of its own, then the make-and-model
// entry. Each costs a scan of one byte and a model read of 64.
std::vector<std::uint8_t> ciff_empty_makers(int entries);

// A make-and-model entry whose maker is `maker_length` non-zero bytes, with 64
// bytes of data after the model: skipping the maker and reading the model
// scans maker_length + 1 + 64 bytes.
std::vector<std::uint8_t> ciff_long_maker(int maker_length);

// `ifds` IFDs in a chain, the model named in the last; that one's next offset
// points back at the first when `loop`, and ends the chain otherwise.
std::vector<std::uint8_t> tiff_chain(int ifds, bool loop);

// `ifds` IFDs of `entries` entries each, every one starting one entry after the
// one before, so that each overlaps the next in all but one entry; the last
// chains to an IFD naming the model. Entries read: ifds x entries + 1.
std::vector<std::uint8_t> tiff_overlapping_chain(int ifds, int entries);

// `entries` entries read before the Model entry that names the model, in a
// chain of IFDs of up to 65,535 entries. When `model_entries` is set, each
// of those is a Model entry too, reading 64 zero bytes.
std::vector<std::uint8_t> tiff_entries_before_model(int entries, bool model_entries);

}  // namespace rawvane::testing
