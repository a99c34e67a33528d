/*
 * Builds CIFF files from the inside out. The entry functions make the payloads, canon_file
 * arranges them in a tree, and write_ciff puts the header in front of the root block. write_block
 * calls itself for entries with children, so a nested block is finished bytes before its parent
 * notes its offset and size. Payloads are copied as they are, so each must already be made in the
 * byte order of the file.
 */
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
    std::vector<ciff_directory_entry> directory_entries;
    for (const ciff_entry& entry : entries) {
        // Children take precedence, and `data` is then ignored. The nested call passes no prefix,
        // so raw data stands only in the root block.
        std::vector<std::uint8_t> data =
            entry.children.empty() ? entry.data : write_block(entry.children, big_endian);
        // Offsets count from the start of this block, so a nested block stays valid wherever its
        // parent places it.
        std::uint32_t offset = static_cast<std::uint32_t>(block.data.size());
        block.bytes(offset, data);
        directory_entries.push_back({entry.tag, static_cast<std::uint32_t>(data.size()), offset});
    }
    std::size_t directory = block.data.size();
    std::size_t end = put_ciff_directory(block, directory, directory_entries);
    // With a 100-byte prefix and one 20-byte entry, the entry's offset is 100, the directory
    // starts at 120 and ends at 120 + 2 + 10 = 132, and 120 is stored there, making a block of 136
    // bytes.
    block.u32(end, static_cast<std::uint32_t>(directory));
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

void put_ciff_header(byte_image& file, std::uint32_t header_length) {
    const std::uint8_t order = file.big_endian ? 'M' : 'I';
    const std::uint8_t order_bytes[] = {order, order};
    file.bytes(0, order_bytes);
    file.u32(2, header_length);
    const std::uint8_t signature[] = {'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'};
    file.bytes(6, signature);
}

// Fields are written one by one at +0, +2 and +6, because the struct in memory may hold padding
// that the 10-byte entry does not have. Sizes and offsets are stored as given, without a check
// against the data.
std::size_t put_ciff_directory(byte_image& file, std::size_t at, const std::vector<ciff_directory_entry>& entries) {
    file.u16(at, static_cast<std::uint16_t>(entries.size()));
    std::size_t entry_at = at + 2;
    for (const ciff_directory_entry& entry : entries) {
        file.u16(entry_at, entry.tag);
        file.u32(entry_at + 2, entry.size);
        file.u32(entry_at + 6, entry.offset);
        entry_at += directory_entry_size;
    }
    return entry_at;
}

std::vector<std::uint8_t> write_ciff(const ciff_layout& layout) {
    byte_image file(layout.big_endian);
    put_ciff_header(file, layout.header_length);
    // The header fields take 14 bytes; at the usual length of 26 the other 12 are zeros. A length
    // under 14 would let the heap overwrite the signature.
    if (file.data.size() < layout.header_length) file.data.resize(layout.header_length);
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
    // Width lands at byte 2 and height at byte 4 of the payload.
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
    // The raw data becomes the prefix of the root block, which puts it at file offset
    // `header_length`.
    layout.raw = std::move(raw);
    layout.root.push_back({0x300a, {}, {make_and_model_entry("Canon", model)}});
    ciff_entry settings{0x300b, {}, {}};
    if (options.sensor_size)
        settings.children.push_back(
            sensor_info_entry(options.sensor_size->first, options.sensor_size->second, options.big_endian));
    if (options.decoder_table)
        settings.children.push_back(decoder_table_entry(*options.decoder_table, options.big_endian));
    // Without children the entry would be written as an empty data entry and not as a
    // sub-directory, so it is left out.
    if (!settings.children.empty()) layout.root.push_back(settings);
    return write_ciff(layout);
}

}  // namespace rawvane::testing
