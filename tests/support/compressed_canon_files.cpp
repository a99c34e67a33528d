/*
 * Builds synthetic Canon raw files whose sample values are known in advance. A scene fills a pair
 * of arrays, one for the stream and one for the low 2 bits; these are then packed into heap bytes
 * and wrapped in a CIFF container. Scene and packing both follow the camera's margins and its
 * low-bit flag, so one camera description must serve for every step. A shortened camera has to be
 * made before its scene, since the arrays take their size from it.
 */
#include "support/compressed_canon_files.h"

#include "support/ciff_writer.h"

namespace rawvane::testing {

namespace {

constexpr std::size_t heap_start = 26;
constexpr std::size_t powershot_stream_offset = 540;
// Between the low-bit area and the stream of the EOS cameras.
constexpr std::size_t eos_gap = 540 - heap_start;

// For the cameras defined in the header, this is the smallest number of rows whose samples divide
// by 64: 2 x 2144 = 67 x 64, 8 x 2376 = 297 x 64, 4 x 2224 = 139 x 64. A camera of another width
// needs its own check.
int rows_per_call(const compressed_canon_camera& camera) {
    if (camera.low_bits) return 4;
    return camera.sensor_width == 2144 ? 2 : 8;
}

}  // namespace

compressed_canon_camera::place compressed_canon_camera::classify(int sensor_row, int sensor_col) const {
    int row = sensor_row - top;
    int col = sensor_col - left;
    bool row_inside = row >= 0 && row < height;
    if (row_inside && col >= 0 && col < width) return place::image;
    // With low bits apart, the corners fall through to ignored, because only margins beside image
    // rows count as masked.
    if (row_inside || !low_bits) return place::masked;
    return place::ignored;
}

compressed_canon_camera with_height(const compressed_canon_camera& camera, int height) {
    compressed_canon_camera shorter = camera;
    shorter.height = height;
    const int group = rows_per_call(camera);
    const int below = camera.low_bits ? 0 : camera.bottom;
    const int rows = camera.top + height + below;
    // The outer remainder adds nothing when the rows already fill whole groups. PowerShot S40 at
    // height 10: 6 + 10 + 2 = 18 rows, 18 % 8 = 2, so 6 are added and `bottom` becomes 8.
    shorter.bottom = below + (group - rows % group) % group;
    return shorter;
}

compressed_sensor compressed_scene(const compressed_canon_camera& camera, std::uint16_t masked) {
    const int rows = camera.sensor_height();
    compressed_sensor sensor{sensor_array(rows, camera.sensor_width), sensor_array(rows, camera.sensor_width)};
    const int scale_bits = camera.low_bits ? 12 : 10;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < camera.sensor_width; ++c) {
            int value = 0;
            switch (camera.classify(r, c)) {
                case compressed_canon_camera::place::image:
                    // Neighbours differ in high and low bits; the pattern does not repeat with the row.
                    value = (r * 389 + c * 83 + (c >> 3) * 5 + (r * c) % 7) % (1 << scale_bits);
                    break;
                case compressed_canon_camera::place::masked:
                    value = masked;
                    break;
                case compressed_canon_camera::place::ignored:
                    // Reached only with 12-bit samples: 4091 to 4095, near full scale.
                    value = (1 << scale_bits) - 1 - (c % 5);
                    break;
            }
            set_sample_value(camera, sensor, r, c, value);
        }
    }
    return sensor;
}

int sample_value(const compressed_canon_camera& camera, const compressed_sensor& sensor, int row, int col) {
    int high = sensor.stream.at(row, col) & 0x3FF;
    // Undoes the split in set_sample_value: 2747 is stored as 686 and 3, and 686 * 4 + 3 = 2747.
    return camera.low_bits ? high * 4 + (sensor.low.at(row, col) & 3) : high;
}

void set_sample_value(const compressed_canon_camera& camera, compressed_sensor& sensor, int row, int col, int value) {
    if (camera.low_bits) {
        sensor.stream.at(row, col) = static_cast<std::uint16_t>(value >> 2);
        sensor.low.at(row, col) = static_cast<std::uint16_t>(value & 3);
    } else {
        sensor.stream.at(row, col) = static_cast<std::uint16_t>(value);
    }
}

std::vector<std::uint8_t> compressed_raw(const compressed_canon_camera& camera, const compressed_sensor& sensor,
                                         const canon_stream_options& options) {
    std::vector<std::uint8_t> raw;
    if (camera.low_bits) {
        // Four samples a byte in raster order, the first in the lowest bits.
        raw.assign(sensor.low.samples.size() / 4, 0);
        // Low bits 1, 2, 3, 0 give 1 + 8 + 48 + 0 = 57. The sample count must be a multiple of 4
        // for the last samples to have a byte.
        for (std::size_t i = 0; i < sensor.low.samples.size(); ++i)
            raw[i / 4] = static_cast<std::uint8_t>(raw[i / 4] | (sensor.low.samples[i] & 3) << (2 * (i % 4)));
        raw.resize(raw.size() + eos_gap, 0);
    } else {
        // 514 zero bytes put the stream at file offset 540.
        raw.assign(powershot_stream_offset - heap_start, 0);
    }
    auto stream = encode_canon_stream(sensor.stream.samples, camera.sensor_width, options);
    raw.insert(raw.end(), stream.begin(), stream.end());
    return raw;
}

std::vector<std::uint8_t> make_compressed_canon_file(const compressed_canon_camera& camera,
                                                     const compressed_sensor& sensor, int table_set,
                                                     bool big_endian) {
    canon_file_options options;
    options.big_endian = big_endian;
    options.sensor_size = {static_cast<std::uint16_t>(camera.sensor_width),
                           static_cast<std::uint16_t>(camera.sensor_height())};
    // The same table set goes to the stream encoder below, so header and stream agree.
    options.decoder_table = static_cast<std::uint32_t>(table_set);
    return canon_file(camera.model,
                      compressed_raw(camera, sensor, {table_set, ac_coding::alternating, table_set == 1}), options);
}

}  // namespace rawvane::testing
