// EOS D30 and D60: 12-bit samples, their high 10 bits in the compressed
// stream and their low 2 bits packed four to a byte near the start of the
// file. The stream is decoded four sensor rows at a time and each group is
// completed with its low bits before it is stored.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/input_file.h"
#include "decode/block_decoder.h"
#include "decode/compressed_sensor.h"
#include "decode/loaders.h"

namespace rawvane {

namespace {

constexpr int rows_per_group = 4;
constexpr std::int64_t low_bits_offset = 26;
constexpr std::int64_t stream_offset = 540;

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

struct free_deleter {
    void operator()(std::uint16_t* p) const { std::free(p); }
};

// Joins the low 2 bits of every sample of the group, the first sample of
// each four in a byte's least significant bits; the file position is put
// back for the stream, of which the bit reader already holds a few bytes.
// `bytes` holds one byte per sensor column; bytes the file does not have count as 0xFF.
void add_low_bits(std::uint16_t* group, std::vector<std::uint8_t>& bytes, int first_row) {
    const std::int64_t resume = input_file.tell();
    const auto sensor_width = static_cast<std::int32_t>(bytes.size());
    input_file.seek(low_bits_offset + std::int64_t{sensor_width} * first_row / 4);
    const std::size_t found = input_file.read(bytes.data(), bytes.size());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(found), bytes.end(), std::uint8_t{0xFF});
    for (std::int32_t i = 0; i < sensor_width; ++i) {
        const int byte = bytes[static_cast<std::size_t>(i)];
        for (int j = 0; j < 4; ++j) {
            std::uint16_t& sample = group[4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(j)];
            sample = static_cast<std::uint16_t>(sample * 4 + (byte >> (2 * j) & 3));
        }
    }
    input_file.seek(resume);
}

}  // namespace

status d30_read_crw() {
    if (status usable = sensor_width_check(); !usable.is_ok()) return usable;
    const std::int32_t sensor_width = camera.sensor_width;
    const sensor_margins margin = margins_for(sensor_width);
    const std::size_t group_samples = static_cast<std::size_t>(sensor_width) * rows_per_group;
    std::unique_ptr<std::uint16_t, free_deleter> group(
        static_cast<std::uint16_t*>(std::calloc(group_samples, sizeof(std::uint16_t))));
    if (!group) return status::allocation_failed("d30_read_crw() calloc failed", errno);
    std::vector<std::uint8_t> low_bytes(static_cast<std::size_t>(sensor_width));

    // Sizes of 16 bits keep the offset within 32 bits; anything larger lies
    // beyond every file anyway.
    const std::int64_t stream_start = stream_offset + std::int64_t{sensor_width} * camera.sensor_height / 4;
    decode_blocks(nullptr, static_cast<std::int32_t>(std::min<std::int64_t>(stream_start, INT32_MAX)));
    std::int64_t black = camera.black;
    // Groups whose rows all lie below the last image row change nothing; a
    // damaged sensor height does not make us decode them.
    for (int g = 0; g < camera.sensor_height && g - margin.top < camera.height; g += rows_per_group) {
        decode_blocks(group.get(), sensor_width / 16);
        add_low_bits(group.get(), low_bytes, g);
        for (int j = 0; j < rows_per_group; ++j) {
            const int row = g + j - margin.top;
            if (row < 0 || row >= camera.height) continue;
            const std::uint16_t* samples = group.get() + static_cast<std::size_t>(sensor_width) * static_cast<std::size_t>(j);
            black += store_sensor_row(row, -margin.left, samples, sensor_width, 0xFFF, 4);
        }
    }
    camera.black = average_black(black, 4, std::int64_t{margin.left} * static_cast<std::uint32_t>(camera.height));
    return status::ok();
}

}  // namespace rawvane
