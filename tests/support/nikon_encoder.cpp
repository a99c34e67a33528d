#include "support/nikon_encoder.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "support/bit_writer.h"
#include "support/byte_image.h"
#include "support/canonical_codes.h"
#include "support/tiff_writer.h"

namespace rawvane::testing {

namespace {

// The code of the difference lengths: counts of codes of 1 to 16 bits, then
// the lengths in code order. Two codes stand for length 0; the shorter is used.
constexpr std::uint8_t length_code_table[30] = {
    0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0,
    5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0,
};
constexpr int longest_difference = 12;

constexpr int d1x_extra_samples = 4;
constexpr int d1_width = 2012;
constexpr int d1x_width = 4024;

// File layout of the writer.
constexpr std::uint32_t first_ifd_offset = 8;
constexpr std::size_t make_offset = 64;
constexpr std::size_t model_offset = 96;
constexpr std::size_t curve_entries_start = nikon_predictor_block + 10;
constexpr std::uint32_t default_uncompressed_offset = 4096;
// The twelfth entry of the raw sub-IFD holds the offset of the unpacked
// samples less 8; a tag of the private range stands for the camera's own.
constexpr std::uint16_t unpacked_offset_tag = 65000;
constexpr std::uint32_t unpacked_offset_skip = 8;

enum field_type : std::uint16_t { ascii = 2, short_type = 3, long_type = 4 };

// A SHORT value sits in the first two bytes of an entry's value field, in
// either byte order.
std::uint32_t short_value(std::uint16_t value, bool big_endian) {
    return big_endian ? std::uint32_t{value} << 16 : value;
}

void put_difference(bit_writer& out, const std::vector<prefix_code>& codes, std::int32_t difference) {
    std::uint32_t magnitude = static_cast<std::uint32_t>(difference < 0 ? -difference : difference);
    int length = std::bit_width(magnitude);
    if (length > longest_difference) throw std::invalid_argument("step too large for the compressed form");
    auto code = code_for(codes, static_cast<std::uint8_t>(length));
    out.put(code->bits, code->length);
    // A negative step is stored as its ones' complement in `length` bits, whose top bit is then clear.
    std::uint32_t bits = difference >= 0 ? magnitude : (1u << length) - 1 - magnitude;
    out.put(bits, length);
}

std::uint32_t round_up_16(std::size_t offset) { return static_cast<std::uint32_t>((offset + 15) / 16 * 16); }

std::vector<tiff_entry> raw_sub_ifd(const nikon_layout& layout, std::uint32_t data_offset) {
    const bool be = layout.big_endian;
    const auto stream_size = static_cast<std::uint32_t>(layout.stream.size());
    // Twelve entries, so that the selector, the data start and the unpacked
    // samples' offset are the value fields of the fifth, seventh and twelfth.
    return {
        {254, long_type, 1, 0},
        {256, long_type, 1, 0},
        {257, long_type, 1, 0},
        {258, short_type, 1, short_value(12, be)},
        {259, short_type, 1, short_value(layout.selector, be)},
        {262, short_type, 1, short_value(32803, be)},
        {273, long_type, 1, data_offset},
        {277, short_type, 1, short_value(1, be)},
        {278, long_type, 1, 0},
        {279, long_type, 1, stream_size},
        {284, short_type, 1, short_value(1, be)},
        {unpacked_offset_tag, long_type, 1, data_offset - unpacked_offset_skip},
    };
}

void write_predictor_block(byte_image& file, const nikon_layout& layout) {
    for (std::size_t i = 0; i < layout.start_pred.size(); ++i)
        file.u16(nikon_predictor_block + 2 * i, layout.start_pred[i]);
    file.u16(nikon_predictor_block + 8, layout.curve_length.value_or(static_cast<std::uint16_t>(layout.curve.size())));
    for (std::size_t i = 0; i < layout.curve.size(); ++i) file.u16(curve_entries_start + 2 * i, layout.curve[i]);
}

}  // namespace

int nikon_row_samples(const std::string& model) {
    return model == "NIKON D1X" ? d1x_width + d1x_extra_samples : d1_width;
}

nikon_scene::nikon_scene(int rows_, int columns_)
    : rows(rows_), columns(columns_),
      values(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)) {}

nikon_scene nikon_test_scene(int rows, int columns, std::int32_t limit) {
    nikon_scene scene(rows, columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c < 2) {
                scene.at(r, c) = (r * 389 + c * 1031) % limit;
                continue;
            }
            // Step from the sample two to the left by a bit length that cycles
            // through 0 to 12, turning back at the ends of the range.
            std::int32_t previous = scene.at(r, c - 2);
            int length = (r + c / 2) % (longest_difference + 1);
            std::int32_t step = length == 0 ? 0 : (1 << (length - 1)) + (r * 31 + c * 17) % (1 << (length - 1));
            bool up = ((r + c) / 2) % 2 == 0;
            if (up && previous + step >= limit)
                up = false;
            else if (!up && previous - step < 0)
                up = true;
            scene.at(r, c) = std::clamp(up ? previous + step : previous - step, 0, limit - 1);
        }
    }
    return scene;
}

std::vector<std::uint16_t> nikon_test_curve() {
    // An odd multiplier makes a permutation of 0 to 4095 in which neighbours lie far apart.
    std::vector<std::uint16_t> curve(4096);
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<std::uint16_t>(i * 2731 % 4096);
    return curve;
}

std::vector<std::uint8_t> nikon_compressed_stream(const nikon_scene& scene,
                                                  const std::array<std::uint16_t, 4>& start_pred) {
    const auto codes = canonical_codes(length_code_table);
    bit_writer out(false);
    std::array<std::int32_t, 4> row_start = {start_pred[0], start_pred[1], start_pred[2], start_pred[3]};
    for (int r = 0; r < scene.rows; ++r) {
        for (int c = 0; c < scene.columns; ++c) {
            std::int32_t value = scene.at(r, c);
            if (c >= 2) {
                put_difference(out, codes, value - scene.at(r, c - 2));
                continue;
            }
            std::int32_t& start = row_start[static_cast<std::size_t>(2 * (r % 2) + c)];
            put_difference(out, codes, value - start);
            start = value;
        }
    }
    return out.finish();
}

std::vector<std::uint8_t> nikon_uncompressed_stream(const nikon_scene& scene) {
    bit_writer out(false);
    for (std::int32_t value : scene.values) {
        if (value < 0 || value > 0xFFF) throw std::invalid_argument("sample beyond 12 bits");
        out.put(static_cast<std::uint32_t>(value), 12);
    }
    return out.finish();
}

std::vector<std::uint8_t> write_nikon_file(const nikon_layout& layout) {
    const bool compressed = layout.selector == nikon_compressed_selector;
    std::uint32_t data_offset = layout.data_offset.value_or(
        compressed ? round_up_16(curve_entries_start + 2 * layout.curve.size()) : default_uncompressed_offset);

    byte_image file(layout.big_endian);
    // write_tiff chains every IFD it is given, but the raw sub-IFD is reached
    // only through tag 330: write it first as a chain of its own, then let the
    // second call point the header at the first IFD.
    write_tiff(file, {{nikon_sub_ifd_offset, raw_sub_ifd(layout, data_offset)}});
    const std::string make = "NIKON CORPORATION";
    std::uint32_t make_at = place_string(file, make_offset, make);
    std::uint32_t model_at = place_string(file, model_offset, layout.model);
    std::vector<tiff_entry> first_ifd = {
        {271, ascii, static_cast<std::uint32_t>(make.size() + 1), make_at},
        {272, ascii, static_cast<std::uint32_t>(layout.model.size() + 1), model_at},
    };
    if (layout.sub_ifd_tag) first_ifd.push_back({330, long_type, 1, *layout.sub_ifd_tag});
    write_tiff(file, {{first_ifd_offset, first_ifd}});
    if (compressed) write_predictor_block(file, layout);
    file.bytes(data_offset, layout.stream);
    return file.data;
}

std::vector<std::uint8_t> make_nikon_file(const std::string& model, bool big_endian, bool compressed,
                                          const nikon_scene& scene, const std::vector<std::uint16_t>& curve) {
    nikon_layout layout;
    layout.model = model;
    layout.big_endian = big_endian;
    if (!compressed) {
        layout.selector = nikon_uncompressed_selector;
        layout.stream = nikon_uncompressed_stream(scene);
        return write_nikon_file(layout);
    }
    auto first_value = [&](int row, int col) {
        bool present = row < scene.rows && col < scene.columns;
        return static_cast<std::uint16_t>(present ? std::clamp(scene.at(row, col), 0, 0xFFFF) : 0);
    };
    layout.start_pred = {first_value(0, 0), first_value(0, 1), first_value(1, 0), first_value(1, 1)};
    layout.curve = curve;
    layout.stream = nikon_compressed_stream(scene, layout.start_pred);
    return write_nikon_file(layout);
}

}  // namespace rawvane::testing
