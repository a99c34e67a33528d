#include "support/ciff_writer.h"

#include "support/byte_image.h"

namespace rawvane::testing {

namespace {

constexpr std::size_t directory_entry_size = 10;

// One block: `prefix`, the entries' data, the directory, then the directory's
// offset from the block start as the block's last four bytes.
std::vector<std::uint8_t> write_block(const std::vector<ciff_entry>& entries, bool big_endian,
                                      const std::vector<std::uint8_t>& prefix = {}) {
    byte_image block(big_endian);
    block.bytes(0, prefix);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> placed;  // offset, size
    for (const ciff_entry& entry : entries) {
        std::vector<std::uint8_t> data =
            entry.children.empty() ? entry.data : write_block(entry.children, big_endian);
        std::uint32_t offset = static_cast<std::uint32_t>(block.data.size());
        block.bytes(offset, data);
        placed.emplace_back(offset, static_cast<std::uint32_t>(data.size()));
    }
    std::size_t directory = block.data.size();
    block.u16(directory, static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t at = directory + 2 + directory_entry_size * i;
        block.u16(at, entries[i].tag);
        block.u32(at + 2, placed[i].second);
        block.u32(at + 6, placed[i].first);
    }
    block.u32(block.data.size(), static_cast<std::uint32_t>(directory));
    return block.data;
}

std::vector<std::uint8_t> fields(bool big_endian, std::initializer_list<std::uint16_t> values) {
    byte_image image(big_endian);
    std::size_t at = 0;
    for (std::uint16_t value : values) {
        image.u16(at, value);
        at += 2;
    }
    return image.data;
}

}  // namespace

std::vector<std::uint8_t> write_ciff(const ciff_layout& layout) {
    byte_image file(layout.big_endian);
    const std::uint8_t order = layout.big_endian ? 'M' : 'I';
    const std::uint8_t order_bytes[] = {order, order};
    file.bytes(0, order_bytes);
    file.u32(2, layout.header_length);
    const std::uint8_t signature[] = {'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'};
    file.bytes(6, signature);
    file.data.resize(layout.header_length < 14 ? 14 : layout.header_length);
    file.bytes(layout.header_length, write_block(layout.root, layout.big_endian, layout.raw));
    return file.data;
}

ciff_entry make_and_model_entry(const std::string& maker, const std::string& model) {
    ciff_entry entry{0x080a, {}, {}};
    entry.data.assign(maker.begin(), maker.end());
    entry.data.push_back(0);
    entry.data.insert(entry.data.end(), model.begin(), model.end());
    entry.data.push_back(0);
    return entry;
}

ciff_entry sensor_info_entry(std::uint16_t width, std::uint16_t height, bool big_endian) {
    return {0x1031, fields(big_endian, {0, width, height}), {}};
}

ciff_entry decoder_table_entry(std::uint32_t table, bool big_endian) {
    byte_image image(big_endian);
    image.u32(0, table);
    return {0x1835, image.data, {}};
}

std::vector<std::uint8_t> canon_file(const std::string& model, std::vector<std::uint8_t> raw,
                                     const canon_file_options& options) {
    ciff_layout layout;
    layout.big_endian = options.big_endian;
    layout.raw = std::move(raw);
    layout.root.push_back({0x300a, {}, {make_and_model_entry("Canon", model)}});
    ciff_entry settings{0x300b, {}, {}};
    if (options.sensor_size)
        settings.children.push_back(
            sensor_info_entry(options.sensor_size->first, options.sensor_size->second, options.big_endian));
    if (options.decoder_table)
        settings.children.push_back(decoder_table_entry(*options.decoder_table, options.big_endian));
    if (!settings.children.empty()) layout.root.push_back(settings);
    return write_ciff(layout);
}

}  // namespace rawvane::testing
