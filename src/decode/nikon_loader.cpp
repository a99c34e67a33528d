// Loader of the Nikon D1, D1H and D1X. Their raw sub-IFD says whether the data
// are Huffman-coded differences mapped through a tone curve stored in the file,
// or plain 12-bit samples. Either way each sample is stored times 4.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "common/byte_order.h"
#include "common/parallel.h"
#include "common/stored_rows.h"
#include "decode/bit_reader.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"
#include "decode/loaders.h"
#include "decode/nikon_code_table.h"
#include "decode/pixel_store.h"
#include "decode/split_differences.h"
#include "decode/stream_bits.h"

namespace rawvane {

namespace {

// Value fields of the raw sub-IFD (its fifth, seventh and twelfth entries),
// read at fixed places without looking at the tags.
constexpr std::int64_t selector_field = 58;
constexpr std::int64_t compressed_start_field = 82;
constexpr std::int64_t uncompressed_start_field = 142;
// The uncompressed samples begin this far past the offset stored for them.
constexpr std::int64_t uncompressed_start_skip = 8;
constexpr std::uint16_t compressed_selector = 34713;

// Four start predictors, the curve length and the curve, at a fixed file offset.
constexpr std::int64_t predictor_block = 3488;
constexpr std::int64_t curve_entries_start = predictor_block + 10;

// The D1X stores 4 samples more per row than the image is wide.
constexpr int d1x_extra_samples = 4;

// The model string must end right after the name, so "NIKON D1XS" is no D1X.
bool is_d1x(const camera_info& camera) { return camera.model_name() == "NIKON D1X"; }

// Offsets in the file are signed 32-bit values; sums with them are formed in
// 64 bits so that no position wraps round to a place inside the file.
std::int64_t file_offset(std::uint32_t field) { return static_cast<std::int32_t>(field); }

// A position before the start of the file reads like one past its end (0xFF
// bytes, a stream of one bits) instead of wherever the last read stopped, so
// that the result depends on the file alone.
void seek_to(input_stream& input, std::int64_t position) {
    if (!input.seek(position)) input.seek_end();
}

// The tone curve as far as the file holds it, each entry already times 4 as it
// is stored. Entries that the stored length claims beyond the end of the file
// are not allocated: reading them would have given 0xFFFF, so one slot past the
// held entries stands for all of them, and the result is the same as if they
// had been read.
class tone_curve {
public:
    // Reads the length and the entries from the current position, which is
    // `curve_entries_start` - 2.
    status read(input_stream& input, std::uint16_t order) {
        const std::uint32_t length = get_u16(input, order);
        std::int64_t room = std::max<std::int64_t>(0, (input.size() - curve_entries_start) / 2);
        const auto held = static_cast<std::uint32_t>(std::min<std::int64_t>(length, room));
        if (length == 0) return status::ok();
        const std::uint32_t slots = held < length ? held + 1 : held;
        entries_ = static_cast<std::uint16_t*>(std::calloc(slots, sizeof *entries_));
        if (!entries_) return status::allocation_failed("nikon_d1x_read_crw() calloc failed", errno);
        for (std::uint32_t i = 0; i < held; ++i) entries_[i] = stored(get_u16(input, order));
        if (slots > held) entries_[held] = stored(0xFFFF);
        last_ = slots - 1;
        return status::ok();
    }

    ~tone_curve() { std::free(entries_); }

    // The value stored for a running predictor: the curve entry it names,
    // limited to the curve's ends. An empty curve has nothing to name and gives black.
    std::uint16_t stored_value(std::int64_t predictor) const {
        if (!entries_) return 0;
        return entries_[std::clamp<std::int64_t>(predictor, 0, last_)];
    }

private:
    // Times 4, kept to 16 bits.
    static std::uint16_t stored(std::uint32_t entry) { return static_cast<std::uint16_t>(entry * 4); }

    std::uint32_t last_ = 0;
    std::uint16_t* entries_ = nullptr;
};

// A code's value is the bit length of the difference after it (0 to 12 in the table).
int difference_length(int value) { return value; }

// Columns 0 and 1 of a row continue from where the previous row of the same
// parity left them; the other columns from two columns to their left.
// The accumulators are 64-bit: with the fixed image sizes even a damaged
// stream moves them by no more than about 1.1e7, but the clamp must see the
// true sum for any row length, never one wrapped round to the other end.
struct row_start {
    std::int64_t even;
    std::int64_t odd;
};

// Adds the differences of a row's columns 0 and 1 to its parity's start predictors.
row_start advance_start(std::int64_t (&start_pred)[4], int row, const std::int16_t* differences, int row_samples) {
    std::int64_t* pred = start_pred + 2 * (row & 1);
    if (row_samples > 0) pred[0] += differences[0];
    if (row_samples > 1) pred[1] += differences[1];
    return {pred[0], pred[1]};
}

// Stores a row from its differences. The samples past the image width (the
// D1X's extra ones) lead nowhere: the predictors start afresh on the next row.
void store_row(const conversion& job, int row, const std::int16_t* differences, row_start start,
               const tone_curve& curve, pixel* out) {
    const int width = job.camera.width;
    const auto [even_shift, odd_shift] = row_channel_shifts(job.camera, row);
    std::int64_t even = start.even;
    std::int64_t odd = start.odd;
    if (width > 0) store_sole_sample(out[0], even_shift, curve.stored_value(even));
    if (width > 1) store_sole_sample(out[1], odd_shift, curve.stored_value(odd));
    int col = 2;
    // A pair of columns at a time keeps both predictors in registers.
    for (; col + 1 < width; col += 2) {
        even += differences[col];
        odd += differences[col + 1];
        store_sole_sample(out[col], even_shift, curve.stored_value(even));
        store_sole_sample(out[col + 1], odd_shift, curve.stored_value(odd));
    }
    if (col < width) store_sole_sample(out[col], even_shift, curve.stored_value(even + differences[col]));
}

// A pair of segments of the stream smaller than this is decoded sooner than a thread starts.
constexpr std::int64_t least_pair_bytes = std::int64_t{128} << 10;

// The longest code with its difference: 10 bits of code, 12 of difference.
constexpr std::int64_t longest_code_bits = 22;

// The bytes from `start` on that `codes` codes can reach. What a code decodes to
// depends on its own bits alone, so the bytes past them change nothing; leaving
// them out keeps the segments from decoding, and holding, the rest of a file of
// any size.
std::span<const std::uint8_t> reachable_stream(const input_stream& input, std::int64_t start, std::int64_t codes) {
    const std::span<const std::uint8_t> file = input.bytes();
    const std::size_t from = std::min(static_cast<std::size_t>(start), file.size());
    const auto reach = static_cast<std::size_t>((codes * longest_code_bits + 7) / 8);
    return file.subspan(from, std::min(reach, file.size() - from));
}

// In how many pairs of segments `stream` is decoded, each pair on one thread;
// 1 leaves it to one decoder. Splitting relies on each code depending on its
// own bits alone, which the stuffed form breaks.
int decoding_pairs(const conversion& job, const huff_lookup& table, std::span<const std::uint8_t> stream) {
    if (job.camera.ff_stuffing || !table.uses_table()) return 1;
    return piece_count(static_cast<std::int64_t>(stream.size()), least_pair_bytes, job.speed.threads);
}

void decode_serially(const conversion& job, bit_reader& reader, const huff_lookup& table, int row_samples,
                     std::int64_t (&start_pred)[4], const tone_curve& curve) {
    local_bits bits(reader);
    std::vector<std::int16_t> differences(static_cast<std::size_t>(row_samples));
    for (int row = 0; row < job.camera.height; ++row) {
        for (auto& difference : differences) difference = static_cast<std::int16_t>(table.decode(bits).difference);
        store_row(job, row, differences.data(), advance_start(start_pred, row, differences.data(), row_samples),
                  curve, job.row(row));
    }
    bits.store();
}

// The stream decoded in segments at once; then each row's start predictors in
// order, and the rows in bands, each followed by the work after loading: the
// stream sets no black level, so the one known before it stands.
void decode_in_segments(conversion& job, bit_reader& reader, const huff_lookup& table, int row_samples,
                        std::int64_t (&start_pred)[4], const tone_curve& curve, std::int64_t start,
                        std::span<const std::uint8_t> stream, int pairs) {
    const int height = job.camera.height;
    const split_differences split(table, stream, std::int64_t{height} * row_samples, pairs, job.speed.threads);
    reader.resume_unstuffed(start, split.bits_used());
    job.decoding = split.counts();
    const auto first_code = [&](int row) { return std::int64_t{row} * row_samples; };
    std::vector<row_start> starts(static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        std::int16_t first_two[2] = {};
        split.copy(first_code(row), std::min(row_samples, 2), first_two);
        starts[static_cast<std::size_t>(row)] = advance_start(start_pred, row, first_two, row_samples);
    }
    store_rows_in_bands(job, job.camera.black, [&](int row, pixel* out) {
        std::vector<std::int16_t> differences(static_cast<std::size_t>(row_samples));
        split.copy(first_code(row), row_samples, differences.data());
        store_row(job, row, differences.data(), starts[static_cast<std::size_t>(row)], curve, out);
    });
}

status read_compressed(conversion& job, int row_samples) {
    camera_info& camera = job.camera;
    input_stream& input = job.input;
    // The code table goes into the first of the Canon decoder pools, where a later
    // Canon file without a table of its own finds it.
    camera.trees.first = tree_table::nikon;
    huff_node tree[first_tree_size];
    build_tree(tree, nikon_code_table);
    huff_lookup differences;
    differences.build(tree, difference_length, job.speed.huffman_tables);

    seek_to(input, predictor_block);
    std::int64_t start_pred[4];
    for (auto& value : start_pred) value = get_u16(input, camera.byte_order);
    tone_curve curve;
    if (status read = curve.read(input, camera.byte_order); !read.is_ok()) return read;

    seek_to(input, camera.sub_ifd_offset + compressed_start_field);
    seek_to(input, file_offset(get_u32(input, camera.byte_order)));
    const std::int64_t start = input.tell();
    bit_reader reader(input, camera.ff_stuffing != 0);
    reader.start();
    // The table's longest difference has 12 bits, so every difference fits 16.
    const std::span<const std::uint8_t> stream =
        reachable_stream(input, start, std::int64_t{camera.height} * row_samples);
    if (const int pairs = decoding_pairs(job, differences, stream); pairs > 1)
        decode_in_segments(job, reader, differences, row_samples, start_pred, curve, start, stream, pairs);
    else
        decode_serially(job, reader, differences, row_samples, start_pred, curve);
    job.decoding.bytewise_refills = reader.bytewise_refills();
    return reader.stream_status();
}

// Stores a row of plain 12-bit samples from `bits`, and passes over the extra ones after it.
template <typename Bits>
void store_plain_row(const camera_info& camera, int row, int extra_samples, Bits& bits, pixel* out) {
    const auto shifts = row_channel_shifts(camera, row);
    for (int col = 0; col < camera.width; ++col)
        store_sole_sample(out[col], shifts[col & 1], static_cast<std::uint16_t>(bits.take(12) * 4));
    for (int extra = 0; extra < extra_samples; ++extra) bits.take(12);
}

status read_uncompressed(conversion& job, int extra_samples) {
    const camera_info& camera = job.camera;
    seek_to(job.input, camera.sub_ifd_offset + uncompressed_start_field);
    seek_to(job.input, file_offset(get_u32(job.input, camera.byte_order)) + uncompressed_start_skip);
    const std::int64_t start = job.input.tell();
    bit_reader reader(job.input, camera.ff_stuffing != 0);
    reader.start();
    // Without stuffing every row starts at a bit of its own that its number
    // gives, so the rows are read in bands at once; the stream sets no black
    // level, so the work after loading follows each band.
    if (!camera.ff_stuffing && job.speed.threads > 1) {
        const std::span<const std::uint8_t> file = job.input.bytes();
        const std::span<const std::uint8_t> stream = file.subspan(std::min(static_cast<std::size_t>(start), file.size()));
        const auto row_bits = std::uint64_t{12} * static_cast<std::uint64_t>(camera.width + extra_samples);
        store_rows_in_bands(job, camera.black, [&](int row, pixel* out) {
            stream_bits bits(stream, static_cast<std::uint64_t>(row) * row_bits);
            store_plain_row(camera, row, extra_samples, bits, out);
        });
        reader.resume_unstuffed(start, static_cast<std::uint64_t>(std::max(camera.height, 0)) * row_bits);
        return reader.stream_status();
    }
    local_bits bits(reader);
    for (int row = 0; row < camera.height; ++row) store_plain_row(camera, row, extra_samples, bits, job.row(row));
    bits.store();
    job.decoding.bytewise_refills = reader.bytewise_refills();
    return reader.stream_status();
}

// Whether the raw sub-IFD names the compressed form. Leaves the input at the
// selector's end.
bool names_compressed(conversion& job) {
    seek_to(job.input, std::int64_t{job.camera.sub_ifd_offset} + selector_field);
    return get_u16(job.input, job.camera.byte_order) == compressed_selector;
}

}  // namespace

status nikon_d1x_read_crw(conversion& job) {
    const camera_info& camera = job.camera;
    int extra_samples = is_d1x(camera) ? d1x_extra_samples : 0;
    if (names_compressed(job)) return read_compressed(job, camera.width + extra_samples);
    return read_uncompressed(job, extra_samples);
}

decoder_tables trees_after_loading(conversion& job) {
    decoder_tables trees = job.camera.trees;
    if (job.camera.loader != nikon_d1x_read_crw) return trees;
    const std::int64_t position = job.input.tell();
    if (names_compressed(job)) trees.first = tree_table::nikon;
    job.input.seek(position);
    return trees;
}

}  // namespace rawvane
