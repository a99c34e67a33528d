#include "decode/row_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "decode/pixel_store.h"

namespace rawvane {

namespace {

constexpr std::size_t largest_row = largest_row_record / group_bytes * group_samples;

// A 10-bit sample on the 14-bit working scale.
constexpr int working_scale = 16;

// False when the file ends before the record does.
bool read_record(input_stream& input, std::span<std::uint8_t> record) {
    // Cleared first so that what a short file leaves unread is zero, not the previous row.
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    return input.read(record.data(), record.size()) == record.size();
}

void store_row(const conversion& job, int row, std::span<const std::uint16_t> samples, int columns) {
    pixel* out = job.row(row);
    const auto shifts = row_channel_shifts(job.camera, row);
    for (int col = 0; col < columns; ++col)
        store_sole_sample(out[col], shifts[col & 1], static_cast<std::uint16_t>(samples[static_cast<std::size_t>(col)] * working_scale));
}

std::int64_t masked_sum(std::span<const std::uint16_t> masked) {
    std::int64_t sum = 0;
    for (std::uint16_t sample : masked) sum += sample;
    return sum;
}

}  // namespace

status load_row_records(conversion& job, const row_record_format& format, row_order image_row) {
    camera_info& camera = job.camera;
    std::array<std::uint8_t, largest_row_record> record_storage;
    std::array<std::uint16_t, largest_row> sample_storage{};
    auto record = std::span(record_storage).first(std::min(format.bytes_per_row, largest_row_record));
    auto samples = std::span(sample_storage)
                       .first(std::min(static_cast<std::size_t>(format.samples_per_row), largest_row));

    // The camera table keeps width below the row length; a wider image only
    // gets the columns the row has.
    int row_length = static_cast<int>(samples.size());
    int columns = std::clamp(camera.width, 0, row_length);
    std::int64_t sum = 0;
    bool records_whole = true;
    for (int record_number = 0; record_number < camera.height; ++record_number) {
        records_whole = read_record(job.input, record) && records_whole;
        unpack_groups(format.unpack, record, samples);
        store_row(job, image_row(record_number, camera.height), samples, columns);
        if (format.estimates_black) sum += masked_sum(samples.subspan(static_cast<std::size_t>(columns)));
    }
    // With no masked sample at all there is nothing to estimate and black stays 0.
    if (format.estimates_black)
        camera.black = average_black(sum, working_scale, std::int64_t{row_length - columns} * camera.height);
    return records_whole ? status::ok() : status::cut_short();
}

}  // namespace rawvane
