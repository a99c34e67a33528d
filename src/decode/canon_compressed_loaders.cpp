// PowerShot Pro90 IS, G1 / S30 and G2 / S40: one compressed stream at offset
// 540, decoded a few sensor rows at a time. The members differ in row length,
// rows per decoding call and where the image lies on the sensor; every
// decoded sample outside the image is masked and counts towards black.
#include <algorithm>
#include <optional>

#include "decode/bit_reader.h"
#include "decode/block_codes.h"
#include "decode/block_groups.h"
#include "decode/compressed_sensor.h"
#include "decode/loaders.h"
#include "decode/pixel_store.h"

namespace rawvane {

namespace {


struct compressed_member {
    int row_length;     // sensor samples per row
    int rows_per_call;  // one decoding call fills this many rows of scratch
    int first_row;      // image row of the first decoded row
    int first_column;   // image column of a row's first sample
    // Sensor columns visited per row beyond the image width; none: the whole row.
    std::optional<int> columns_beyond_width;
    // Calls go on while their first row lies above height + this; the last
    // ones may hold only margin rows.
    int rows_below;
    // Masked samples outside the image rows, for the black average.
    int margin_samples;
};

constexpr compressed_member pro90 = {1944, 8, 0, 0, std::nullopt, 0, 0};
constexpr compressed_member g1 = {2144, 2, -8, -4, 56, 2, 10 * 2144};
constexpr compressed_member g2 = {2376, 8, -6, -12, 64, 2, 8 * 2376};

constexpr bool whole_blocks(const compressed_member& m) { return m.row_length * m.rows_per_call % block_size == 0; }
static_assert(whole_blocks(pro90) && whole_blocks(g1) && whole_blocks(g2));

int visited_columns(const compressed_member& m, const camera_info& camera) {
    if (!m.columns_beyond_width) return m.row_length;
    return std::clamp(camera.width + *m.columns_beyond_width, 0, m.row_length);
}

// Calls go on while their first row lies above height + rows_below.
int decoding_calls(const compressed_member& m, const camera_info& camera) {
    int calls = 0;
    for (int first = m.first_row; first - m.rows_below < camera.height; first += m.rows_per_call) ++calls;
    return calls;
}

status load_compressed(conversion& job, const compressed_member& m) {
    camera_info& camera = job.camera;
    if (status usable = sensor_width_check(camera); !usable.is_ok()) return usable;
    const int columns = visited_columns(m, camera);
    const block_groups groups{canon_stream_offset, decoding_calls(m, camera), m.row_length * m.rows_per_call / block_size,
                              static_cast<std::size_t>(m.row_length) * static_cast<std::size_t>(m.rows_per_call)};
    // Every call is decoded, masked rows too, so that the stream stays in step.
    std::int64_t masked = 0;
    bit_reader bits(job.input, camera.ff_stuffing != 0);
    const decoder_trees trees(camera.trees);
    const status decoded = decode_block_groups({job, bits, trees}, groups, [&](int group, const std::uint16_t* scratch) {
        std::int64_t black = 0;
        const int first = m.first_row + group * m.rows_per_call;
        for (int j = 0; j < m.rows_per_call; ++j) {
            const std::uint16_t* samples = scratch + static_cast<std::size_t>(m.row_length) * static_cast<std::size_t>(j);
            black += store_sensor_row(job, first + j, m.first_column, samples, columns, 0x3FF, 16);
        }
        return black;
    }, masked, &job.decoding);
    if (!decoded.is_ok()) return decoded;
    job.decoding.bytewise_refills += bits.bytewise_refills();
    const std::int64_t masked_per_row = columns - camera.width;
    camera.black = average_black(camera.black + masked, 16,
                                 std::int64_t{camera.height} * masked_per_row + m.margin_samples);
    return bits.stream_status();
}

}  // namespace

status pro90_read_crw(conversion& job) { return load_compressed(job, pro90); }
status g1_read_crw(conversion& job) { return load_compressed(job, g1); }
status g2_read_crw(conversion& job) { return load_compressed(job, g2); }

}  // namespace rawvane
