#include "identify/identify.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/byte_order.h"
#include "identify/camera_table.h"
#include "identify/walkers.h"
#include "process/color.h"

namespace rawvane {

namespace {

constexpr char ciff_signature[8] = {'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'};

void set_defaults(camera_info& camera) {
    camera.color_mul[0] = default_red_mul;
    camera.color_mul[1] = 1.0;
    camera.color_mul[2] = default_blue_mul;
    camera.clip_max = default_clip_max;
    camera.color_count = 4;
    camera.ff_stuffing = 1;
}

// The two order bytes as a little-endian host stores them; "II" and "MM" read
// the same either way. A file shorter than two bytes leaves the missing ones.
void read_byte_order(input_stream& input_file, camera_info& camera) {
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(camera.byte_order),
                             static_cast<std::uint8_t>(camera.byte_order >> 8)};
    input_file.read(bytes, sizeof bytes);
    camera.byte_order = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

bool has_ciff_signature(input_stream& input_file) {
    char signature[sizeof ciff_signature];
    return input_file.read(signature, sizeof signature) == sizeof signature &&
           std::memcmp(signature, ciff_signature, sizeof signature) == 0;
}

// Walks the container the file's header names; leaves `model` empty when none matches.
walk_report walk_container(conversion& job, const walk_limits& limits) {
    input_stream& input_file = job.input;
    // A CIFF header's length is the file offset of its root heap.
    const auto header_length = static_cast<std::int32_t>(get_u32(input_file, job.camera.byte_order));
    if (!has_ciff_signature(input_file)) return parse_tiff(job, limits);
    input_file.seek_end();
    const auto size = static_cast<std::uint32_t>(input_file.tell());
    const walk_report walk = parse_ciff(job, limits, header_length,
                                        static_cast<std::int32_t>(size - static_cast<std::uint32_t>(header_length)));
    // The loaders that do not seek read their rows from the start of the heap.
    input_file.seek(header_length);
    return walk;
}

void apply_row(camera_info& camera, const camera_row& row) {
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

status open_and_identify(conversion& job, const char* path, const walk_limits& limits) {
    if (!job.input.open(path)) {
        const int error = errno;
        set_defaults(job.camera);
        return status::system_failure(status_code::input_not_opened, error);
    }
    return identify_read(job, limits);
}

status identify_read(conversion& job, const walk_limits& limits) {
    const carried_over earlier = job.carried();
    const status identified = identify_input(job, limits);
    if (!job.input.read_failed()) return identified;
    // A file the system failed to read is one it could not open, as where it
    // is read at once instead of mapped: nothing of it carries over.
    job.take_back(earlier);
    set_defaults(job.camera);
    return status::not_read();
}

status identify_input(conversion& job, const walk_limits& limits, walk_report* walk) {
    camera_info& camera = job.camera;
    set_defaults(camera);
    camera.model[0] = 0;
    read_byte_order(job.input, camera);
    walk_report container;
    if (camera.byte_order == little_endian_order || camera.byte_order == big_endian_order)
        container = walk_container(job, limits);
    if (walk) *walk = container;
    if (camera.model[0] == 0) return status::refusal(status_code::unknown_format);
    const camera_row* row = find_camera(camera.model_name());
    if (!row) return status::refusal(status_code::unsupported_camera);
    if (!row->loader) return status::refusal(status_code::eos_1d_refused);
    apply_row(camera, *row);
    camera.color_mul[0] *= job.options.red_scaling;
    camera.color_mul[2] *= job.options.blue_scaling;
    if (camera.color_count == 4) compute_cmyg_matrix(camera);
    return status::ok();
}

}  // namespace rawvane
