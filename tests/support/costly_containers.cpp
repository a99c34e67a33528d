#include "support/costly_containers.h"

#include <algorithm>
#include <string>
#include <utility>

#include "identify/walk_limits.h"
#include "support/byte_image.h"
#include "support/ciff_writer.h"
#include "support/tiff_writer.h"

namespace rawvane::testing {

const char* const costly_ciff_model = "Canon PowerShot G1";
const char* const costly_tiff_model = "NIKON D1X";

namespace {

constexpr std::uint32_t heap_start = 26;
constexpr std::uint32_t ciff_entry_size = 10;
constexpr std::uint32_t ifd_entry_size = 12;
constexpr std::uint16_t sub_directory_tag = 0x300a;
constexpr std::uint16_t make_and_model_tag = 0x080a;
constexpr std::uint16_t sensor_info_tag = 0x1031;
constexpr std::uint16_t tiff_model_tag = 272;
constexpr std::uint16_t ascii = 2;
constexpr int most_entries = 65535;
constexpr std::size_t model_field = 64;

std::vector<std::uint8_t> maker_and_model(const std::string& maker = "Canon") {
    std::vector<std::uint8_t> bytes(maker.begin(), maker.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), costly_ciff_model, costly_ciff_model + std::char_traits<char>::length(costly_ciff_model));
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> heap_of(std::vector<ciff_entry> root) {
    ciff_layout layout;
    layout.root = std::move(root);
    return write_ciff(layout);
}

ciff_entry sub_directory(std::vector<ciff_entry> children) { return {sub_directory_tag, {}, std::move(children)}; }

// A block with `entries` entries and its directory at its start.
std::uint32_t block_length(int entries) { return 2 + ciff_entry_size * static_cast<std::uint32_t>(entries) + 4; }

}  // namespace

namespace {

// One block per level from `start`, one after another: the block of level i
// holds `counts[i]` sub-directory entries all pointing at the block of level
// i + 1, the last one `counts.back()` sensor-information entries. Returns the
// length of the first block.
std::uint32_t put_levels(byte_image& file, std::uint32_t start, const std::vector<int>& counts) {
    for (std::size_t level = 0; level < counts.size(); ++level) {
        const std::uint32_t length = block_length(counts[level]);
        const bool leaf = level + 1 == counts.size();
        const ciff_directory_entry entry = leaf ? ciff_directory_entry{sensor_info_tag, 6, 0}
                                                : ciff_directory_entry{sub_directory_tag, block_length(counts[level + 1]),
                                                                       length};
        put_ciff_directory(file, start, std::vector<ciff_directory_entry>(static_cast<std::size_t>(counts[level]), entry));
        file.u32(start + length - 4, 0);
        start += length;
    }
    return block_length(counts.front());
}

}  // namespace

std::vector<std::uint8_t> ciff_fan_out(const std::vector<int>& fan_outs, int leaf_entries) {
    byte_image file(false);
    put_ciff_header(file, heap_start);
    const std::vector<std::uint8_t> model = maker_and_model();
    // The root's directory and its make-and-model data, then the levels below it.
    const std::uint32_t root_directory = 2 + ciff_entry_size * static_cast<std::uint32_t>(fan_outs[0] + 1);
    const std::uint32_t levels = root_directory + static_cast<std::uint32_t>(model.size());
    std::vector<int> counts(fan_outs.begin() + 1, fan_outs.end());
    counts.push_back(leaf_entries);
    const std::uint32_t first = put_levels(file, heap_start + levels, counts);
    std::vector<ciff_directory_entry> root(static_cast<std::size_t>(fan_outs[0]), {sub_directory_tag, first, levels});
    root.push_back({make_and_model_tag, static_cast<std::uint32_t>(model.size()), root_directory});
    put_ciff_directory(file, heap_start, root);
    file.bytes(heap_start + root_directory, model);
    file.u32(file.data.size(), 0);  // the root's directory is at its start
    return file.data;
}

std::vector<std::uint8_t> ciff_every_cap_at_once() {
    const walk_limits caps;
    // Makers at successive zero bytes use up the scan cap, 65 bytes each.
    const int makers = static_cast<int>(caps.max_scanned_bytes / (1 + model_field));
    // A chain as deep as the depth cap allows, its last block fanning out to
    // a leaf as often as the directory cap allows; the leaf's entries then fill the entry cap.
    const int chain = caps.max_depth - 2;
    const int fan_out = caps.max_directories - 1 - chain;
    const int entries_left = caps.max_entries - makers - 1 - chain - fan_out;
    std::vector<int> counts(static_cast<std::size_t>(chain - 1), 1);
    counts.push_back(fan_out);
    counts.push_back(entries_left / fan_out + 1);
    byte_image file(false);
    put_ciff_header(file, heap_start);
    const std::uint32_t root_directory = 2 + ciff_entry_size * static_cast<std::uint32_t>(makers + 1);
    const std::uint32_t zeros = static_cast<std::uint32_t>(makers) + model_field;
    const std::uint32_t levels = root_directory + zeros;
    std::vector<ciff_directory_entry> root;
    for (int i = 0; i < makers; ++i) {
        root.push_back({make_and_model_tag, 1, root_directory + static_cast<std::uint32_t>(i)});
    }
    root.push_back({sub_directory_tag, put_levels(file, heap_start + levels, counts), levels});
    put_ciff_directory(file, heap_start, root);
    file.u32(file.data.size(), 0);
    return file.data;
}

std::vector<std::uint8_t> ciff_nested(int depth) {
    ciff_entry entry = make_and_model_entry("Canon", costly_ciff_model);
    for (int level = 1; level < depth; ++level) entry = sub_directory({std::move(entry)});
    return heap_of({std::move(entry)});
}

std::vector<std::uint8_t> ciff_entries_before_model(int entries) {
    // Sub-directories take most of the entries, so that the root's own count stays in 16 bits.
    constexpr int most_in_root = 60000;
    std::vector<ciff_entry> root;
    int remaining = entries;
    while (remaining > most_in_root) {
        const int children = std::min(most_entries, remaining - 1);
        root.push_back(sub_directory(std::vector<ciff_entry>(static_cast<std::size_t>(children))));
        remaining -= children + 1;
    }
    root.resize(root.size() + static_cast<std::size_t>(remaining));
    root.push_back(make_and_model_entry("Canon", costly_ciff_model));
    return heap_of(std::move(root));
}

namespace {

// `entries` make-and-model entries whose maker strings start at successive
// bytes of `length` bytes of `fill`, then the make-and-model entry. The heap
// ends in its directory offset, four zero bytes.
std::vector<std::uint8_t> makers_over(int entries, int length, std::uint8_t fill) {
    byte_image file(false);
    put_ciff_header(file, heap_start);
    const std::vector<std::uint8_t> model = maker_and_model();
    const std::uint32_t directory = 2 + ciff_entry_size * static_cast<std::uint32_t>(entries + 1);
    const std::uint32_t run_at = directory + static_cast<std::uint32_t>(model.size());
    std::vector<ciff_directory_entry> root;
    for (int i = 0; i < entries; ++i) {
        root.push_back({make_and_model_tag, static_cast<std::uint32_t>(length - i), run_at + static_cast<std::uint32_t>(i)});
    }
    root.push_back({make_and_model_tag, static_cast<std::uint32_t>(model.size()), directory});
    put_ciff_directory(file, heap_start, root);
    file.bytes(heap_start + directory, model);
    file.bytes(heap_start + run_at, std::vector<std::uint8_t>(static_cast<std::size_t>(length), fill));
    file.u32(file.data.size(), 0);
    return file.data;
}

}  // namespace

std::vector<std::uint8_t> ciff_maker_run(int entries, int run_length) { return makers_over(entries, run_length, 'x'); }

std::vector<std::uint8_t> ciff_empty_makers(int entries) {
    return makers_over(entries, entries + static_cast<int>(model_field), 0);
}

std::vector<std::uint8_t> ciff_long_maker(int maker_length) {
    ciff_entry entry{make_and_model_tag, maker_and_model(std::string(static_cast<std::size_t>(maker_length), 'x')), {}};
    entry.data.resize(entry.data.size() + model_field);
    return heap_of({std::move(entry)});
}

std::vector<std::uint8_t> tiff_chain(int ifds, bool loop) {
    constexpr std::uint32_t first = 8;
    constexpr std::uint32_t empty_ifd = 2 + 4;
    byte_image file(false);
    std::vector<std::pair<std::uint32_t, std::vector<tiff_entry>>> chain;
    for (int i = 0; i + 1 < ifds; ++i) chain.push_back({first + empty_ifd * static_cast<std::uint32_t>(i), {}});
    const std::uint32_t last = first + empty_ifd * static_cast<std::uint32_t>(ifds - 1);
    const std::uint32_t text = place_string(file, last + 2 + ifd_entry_size + 4, costly_tiff_model);
    chain.push_back({last, {{tiff_model_tag, ascii, 10, text}}});
    write_tiff(file, chain);
    if (loop) file.u32(last + 2 + ifd_entry_size, first);
    return file.data;
}

std::vector<std::uint8_t> tiff_overlapping_chain(int ifds, int entries) {
    // IFD k starts at 9 + 12 k. Its count lies in the last two bytes of an entry
    // of the IFDs before it, and its next offset in the first four bytes of an
    // entry of the IFDs after it, where the IFDs between read it as a tag: an
    // odd offset is never Model (272) nor SubIFDs (330). The rest is zero.
    byte_image file(false);
    const auto at = [](int ifd) { return 9 + ifd_entry_size * static_cast<std::uint32_t>(ifd); };
    const std::uint32_t model_ifd = at(ifds + entries);
    const std::uint32_t text = place_string(file, model_ifd + 2 + ifd_entry_size + 4, costly_tiff_model);
    write_tiff(file, {{model_ifd, {{tiff_model_tag, ascii, 10, text}}}});
    file.u32(4, at(0));
    for (int ifd = 0; ifd < ifds; ++ifd) {
        file.u16(at(ifd), static_cast<std::uint16_t>(entries));
        file.u32(at(ifd) + 2 + ifd_entry_size * static_cast<std::uint32_t>(entries),
                 ifd + 1 < ifds ? at(ifd + 1) : model_ifd);
    }
    return file.data;
}

std::vector<std::uint8_t> tiff_entries_before_model(int entries, bool model_entries) {
    constexpr std::uint32_t zeros = 8;  // 64 zero bytes for the Model entries before the last
    std::vector<std::pair<std::uint32_t, std::vector<tiff_entry>>> chain;
    std::uint32_t ifd = zeros + model_field;
    const tiff_entry filler = model_entries ? tiff_entry{tiff_model_tag, ascii, model_field, zeros} : tiff_entry{};
    for (int remaining = entries + 1; remaining > 0; remaining -= most_entries) {
        const int count = std::min(remaining, most_entries);
        chain.push_back({ifd, std::vector<tiff_entry>(static_cast<std::size_t>(count), filler)});
        ifd += 2 + ifd_entry_size * static_cast<std::uint32_t>(count) + 4;
    }
    // The text ends 64 bytes before the file does, so that every Model entry reads 64 bytes.
    byte_image file(false);
    const std::uint32_t text = place_string(file, ifd, costly_tiff_model);
    file.data.resize(text + model_field);
    chain.back().second.back() = {tiff_model_tag, ascii, 10, text};
    write_tiff(file, chain);
    return file.data;
}

}  // namespace rawvane::testing
