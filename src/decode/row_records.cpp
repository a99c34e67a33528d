#include "decode/row_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/stored_rows.h"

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

void store_row(const conversion& job, int row, pixel* out, std::span<const std::uint16_t> samples, int columns) {
    const auto shifts = row_channel_shifts(job.camera, row);
    for (int col = 0; col < columns; ++col)
        store_sole_sample(out[col], shifts[col & 1], static_cast<std::uint16_t>(samples[static_cast<std::size_t>(col)] * working_scale));
}

std::int64_t masked_sum(std::span<const std::uint16_t> masked) {
    std::int64_t sum = 0;
    for (std::uint16_t sample : masked) sum += sample;
    return sum;
}

// The record of each image row, when every row has exactly one; empty otherwise.
std::vector<int> records_of_rows(row_order image_row, int height) {
    std::vector<int> record_of(static_cast<std::size_t>(std::max(height, 0)), -1);
    for (int record = 0; record < height; ++record) {
        const int row = image_row(record, height);
        if (row < 0 || row >= height || record_of[static_cast<std::size_t>(row)] >= 0) return {};
        record_of[static_cast<std::size_t>(row)] = record;
    }
    return record_of;
}

// Record `record` of those from byte `start` of `file` on; the bytes the file
// does not have are zero, as a read of a short file leaves them.
void copy_record(std::span<const std::uint8_t> file, std::size_t start, int record, std::span<std::uint8_t> out) {
    const std::size_t at = start + static_cast<std::size_t>(record) * out.size();
    const std::size_t held = at < file.size() ? std::min(out.size(), file.size() - at) : 0;
    std::fill(std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(held ? at : 0), held, out.begin()), out.end(),
              std::uint8_t{0});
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
    const std::int64_t masked_samples = std::int64_t{row_length - columns} * camera.height;
    const std::vector<int> record_of = job.speed.threads > 1 ? records_of_rows(image_row, camera.height) : std::vector<int>{};
    if (!record_of.empty()) {
        // The records lie at places their numbers give, so the black level is
        // added up from their masked columns first, and the rows are then
        // stored in bands at once, each followed by the work after loading.
        const std::span<const std::uint8_t> file = job.input.bytes();
        const auto start = static_cast<std::size_t>(job.input.tell());
        const auto unpacked = [&](int number, std::span<std::uint8_t> bytes, std::span<std::uint16_t> out) {
            copy_record(file, start, number, bytes);
            unpack_groups(format.unpack, bytes, out);
        };
        if (format.estimates_black) {
            std::int64_t sum = 0;
            for (int number = 0; number < camera.height; ++number) {
                unpacked(number, record, samples);
                sum += masked_sum(samples.subspan(static_cast<std::size_t>(columns)));
            }
            camera.black = average_black(sum, working_scale, masked_samples);
        }
        store_rows_in_bands(job, camera.black, [&](int row, pixel* out) {
            std::array<std::uint8_t, largest_row_record> row_record;
            std::array<std::uint16_t, largest_row> row_samples{};
            unpacked(record_of[static_cast<std::size_t>(row)], std::span(row_record).first(record.size()),
                     std::span(row_samples).first(samples.size()));
            store_row(job, row, out, std::span(row_samples).first(samples.size()), columns);
        });
        // The input is left where reading the records one after the other leaves it.
        const std::size_t end = start + record.size() * record_of.size();
        if (start < file.size()) job.input.seek(static_cast<std::int64_t>(std::min(end, file.size())));
        return end <= file.size() ? status::ok() : status::cut_short();
    }
    std::int64_t sum = 0;
    bool records_whole = true;
    for (int record_number = 0; record_number < camera.height; ++record_number) {
        records_whole = read_record(job.input, record) && records_whole;
        unpack_groups(format.unpack, record, samples);
        const int row = image_row(record_number, camera.height);
        store_row(job, row, job.row(row), samples, columns);
        if (format.estimates_black) sum += masked_sum(samples.subspan(static_cast<std::size_t>(columns)));
    }
    // With no masked sample at all there is nothing to estimate and black stays 0.
    if (format.estimates_black) camera.black = average_black(sum, working_scale, masked_samples);
    return records_whole ? status::ok() : status::cut_short();
}

}  // namespace rawvane
