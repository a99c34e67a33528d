#include "identify/identify.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/input_file.h"
#include "common/state.h"
#include "identify/byte_order.h"
#include "identify/camera_table.h"
#include "identify/walkers.h"
#include "process/color.h"

namespace rawvane {

namespace {

constexpr std::uint16_t little_endian_order = 0x4949;
constexpr std::uint16_t big_endian_order = 0x4d4d;
constexpr char ciff_signature[8] = {'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'};

void set_defaults() {
    camera.color_mul[0] = default_red_mul;
    camera.color_mul[1] = 1.0;
    camera.color_mul[2] = default_blue_mul;
    camera.clip_max = default_clip_max;
    camera.color_count = 4;
    camera.ff_stuffing = 1;
}

// The two order bytes as a little-endian host stores them; "II" and "MM" read
// the same either way. A file shorter than two bytes leaves the missing ones.
void read_byte_order() {
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(camera.byte_order),
                             static_cast<std::uint8_t>(camera.byte_order >> 8)};
    input_file.read(bytes, sizeof bytes);
    camera.byte_order = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

bool has_ciff_signature() {
    char signature[sizeof ciff_signature];
    return input_file.read(signature, sizeof signature) == sizeof signature &&
           std::memcmp(signature, ciff_signature, sizeof signature) == 0;
}

// Walks the container the file's header names; leaves `model` empty when none matches.
walk_report walk_container() {
    header_length = static_cast<std::int32_t>(get_u32(input_file));
    if (!has_ciff_signature()) return parse_tiff();
    input_file.seek_end();
    const auto size = static_cast<std::uint32_t>(input_file.tell());
    const walk_report walk =
        parse_ciff(header_length, static_cast<std::int32_t>(size - static_cast<std::uint32_t>(header_length)));
    // The loaders that do not seek read their rows from the start of the heap.
    input_file.seek(header_length);
    return walk;
}

void apply_row(const camera_row& row) {
    camera.height = row.height;
    camera.width = row.width;
    camera.cfa_pattern = row.cfa_pattern;
    camera.loader = row.loader;
    camera.color_count = row.color_count;
    camera.color_mul[0] = row.red_mul;
    camera.color_mul[2] = row.blue_mul;
    camera.clip_max = row.clip_max;
    camera.ff_stuffing = row.ff_stuffing;
}

}  // namespace

status open_and_identify(const char* path) {
    if (!input_file.open(path)) {
        const int error = errno;
        set_defaults();
        return status::system_failure(status_code::input_not_opened, error);
    }
    return identify_input();
}

status identify_input(walk_report* walk) {
    set_defaults();
    camera.model[0] = 0;
    read_byte_order();
    walk_report container;
    if (camera.byte_order == little_endian_order || camera.byte_order == big_endian_order) container = walk_container();
    if (walk) *walk = container;
    if (camera.model[0] == 0) return status::refusal(status_code::unknown_format);
    const camera_row* row = find_camera(std::string_view(camera.model, static_cast<std::size_t>(model_length())));
    if (!row) return status::refusal(status_code::unsupported_camera);
    if (!row->loader) return status::refusal(status_code::eos_1d_refused);
    apply_row(*row);
    camera.color_mul[0] *= options.red_scaling;
    camera.color_mul[2] *= options.blue_scaling;
    if (camera.color_count == 4) compute_cmyg_matrix();
    return status::ok();
}

}  // namespace rawvane
