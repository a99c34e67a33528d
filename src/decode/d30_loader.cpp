// EOS D30 and D60: 12-bit samples, their high 10 bits in the compressed
// stream and their low 2 bits packed four to a byte near the start of the
// file. The stream is decoded four sensor rows at a time and each group is
// completed with its low bits before it is stored.
#include <algorithm>
#include <cstdint>
#include <span>

#include "decode/block_codes.h"
#include "decode/block_groups.h"
#include "decode/compressed_sensor.h"
#include "decode/loaders.h"
#include "decode/pixel_store.h"

namespace rawvane {

namespace {

constexpr int rows_per_group = 4;
constexpr std::int64_t low_bits_offset = 26;

struct sensor_margins {
    int left;  // masked columns at the start of every image row
    int top;   // sensor rows above the image, decoded and ignored
};

// The margin and the image width fill the row exactly for both cameras.
// An unknown width gets no margin, and so no samples to estimate black from.
sensor_margins margins_for(std::int32_t sensor_width) {
    if (sensor_width == 3152) return {64, 12};  // EOS D60
    if (sensor_width == 2224) return {48, 6};   // EOS D30
    return {0, 0};
}

// Joins the low 2 bits of every sample of the group, the first sample of
// each four in a byte's least significant bits: one byte per sensor column.
// They are read from the file's bytes in place, without moving its position,
// which belongs to the stream. Bytes the file does not have count as 0xFF.
void add_low_bits(const input_stream& input, std::uint16_t* group, std::int32_t sensor_width, int first_row) {
    const std::span<const std::uint8_t> file = input.bytes();
    const std::int64_t at = low_bits_offset + std::int64_t{sensor_width} * first_row / 4;
    const auto held = std::clamp<std::int64_t>(static_cast<std::int64_t>(file.size()) - at, 0, sensor_width);
    for (std::int32_t i = 0; i < sensor_width; ++i) {
        const int byte = i < held ? file[static_cast<std::size_t>(at + i)] : 0xFF;
        for (int j = 0; j < 4; ++j) {
            std::uint16_t& sample = group[4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(j)];
            sample = static_cast<std::uint16_t>(sample * 4 + (byte >> (2 * j) & 3));
        }
    }
}

}  // namespace

status d30_read_crw(conversion& job) {
    camera_info& camera = job.camera;
    if (status usable = sensor_width_check(camera); !usable.is_ok()) return usable;
    const std::int32_t sensor_width = camera.sensor_width;
    const sensor_margins margin = margins_for(sensor_width);
    // Groups whose rows all lie below the last image row change nothing; a
    // damaged sensor height does not make us decode them.
    int groups = 0;
    for (int g = 0; g < camera.sensor_height && g - margin.top < camera.height; g += rows_per_group) ++groups;
    // Sizes of 16 bits keep the offset within 32 bits; anything larger lies
    // beyond every file anyway.
    const std::int64_t stream_start = canon_stream_offset + std::int64_t{sensor_width} * camera.sensor_height / 4;
    // A group holds four sensor rows, of which the decoded blocks fill all when
    // the width is a multiple of 16; any rest keeps what the group before left.
    const block_groups stream{static_cast<std::int32_t>(std::min<std::int64_t>(stream_start, INT32_MAX)), groups,
                              rows_per_group * sensor_width / block_size,
                              std::size_t{rows_per_group} * static_cast<std::size_t>(sensor_width),
                              "d30_read_crw() calloc failed"};
    std::int64_t masked = 0;
    bit_reader bits(job.input, camera.ff_stuffing != 0);
    const decoder_trees trees(camera.trees);
    const status decoded = decode_block_groups({job, bits, trees}, stream, [&](int group, std::uint16_t* samples) {
        const int g = group * rows_per_group;
        add_low_bits(job.input, samples, sensor_width, g);
        std::int64_t black = 0;
        for (int j = 0; j < rows_per_group; ++j) {
            const int row = g + j - margin.top;
            if (row < 0 || row >= camera.height) continue;
            const std::uint16_t* sensor_row = samples + static_cast<std::size_t>(sensor_width) * static_cast<std::size_t>(j);
            black += store_sensor_row(job, row, -margin.left, sensor_row, sensor_width, 0xFFF, 4);
        }
        return black;
    }, masked, &job.decoding);
    if (!decoded.is_ok()) return decoded;
    job.decoding.bytewise_refills += bits.bytewise_refills();
    camera.black = average_black(camera.black + masked, 4,
                                 std::int64_t{margin.left} * static_cast<std::uint32_t>(camera.height));
    // Group n takes its low bits from the sensor_width bytes at low_bits_offset + sensor_width * n.
    const bool low_bits_whole = job.input.size() >= low_bits_offset + std::int64_t{sensor_width} * groups;
    return low_bits_whole ? bits.stream_status() : status::cut_short();
}

}  // namespace rawvane
