/*
 * Walks a CIFF heap depth first and gathers the model, the sensor size and the decoder table into
 * the conversion's camera. `walk` reads a block's directory and passes its entries to
 * `treat_entry`, which calls `walk` again for a sub-directory. All levels share one stream
 * position and one budget, so a level restores its position after an entry and stops once the
 * budget is spent. `finish` has to follow the outermost walk, because a later entry may still
 * replace the decoder table.
 */
#include <functional>
#include <optional>
#include <unordered_set>

#include "common/byte_order.h"
#include "decode/huffman_tree.h"
#include "identify/walk_support.h"
#include "identify/walkers.h"

namespace rawvane {

namespace {

constexpr std::uint16_t make_and_model_tag = 0x080a;
constexpr std::uint16_t sensor_info_tag = 0x1031;
constexpr std::uint16_t decoder_table_tag = 0x1835;

bool is_sub_directory(std::uint16_t tag) {
    // The high byte alone decides: 0x300a gives 0x30 and is a sub-directory, 0x1031 gives 0x10 and
    // is not.
    const unsigned high = tag >> 8;
    return high == 0x28 || high == 0x30;
}

// A block's walk is fixed by its start and the position its directory was read
// from, so meeting the same pair again inside itself would repeat forever.
struct block_key {
    std::int32_t start;
    std::int64_t directory;
    bool operator==(const block_key&) const = default;
};

struct block_key_hash {
    std::size_t operator()(const block_key& key) const {
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(key.directory) * 0x9e3779b97f4a7c15u ^
                                          static_cast<std::uint32_t>(key.start));
    }
};

class ciff_walk {
public:
    ciff_walk(conversion& job, const walk_limits& limits)
        : job_(job), input_file(job.input), camera(job.camera), budget_(limits) {}
    void walk(std::int32_t start, std::int32_t length);
    // The last table met names the decoder trees.
    void finish() const {
        // Without a decoder table entry the trees stay as they were.
        if (decoder_table_) camera.trees = canon_tables(*decoder_table_);
    }
    const walk_report& report() const { return budget_.report(); }

private:
    void treat_entry(std::uint16_t tag, std::int32_t size, std::int32_t data);
    std::uint32_t u32() { return get_u32(input_file, camera.byte_order); }
    std::uint16_t u16() { return get_u16(input_file, camera.byte_order); }

    conversion& job_;
    input_stream& input_file;
    camera_info& camera;
    walk_budget budget_;
    string_skipper maker_strings_;
    // The blocks being walked, each inside the one before; a set, so that a
    // block's check costs the same however deep it lies.
    std::unordered_set<block_key, block_key_hash> open_blocks_;
    std::optional<std::uint32_t> decoder_table_;
};

void ciff_walk::walk(std::int32_t start, std::int32_t length) {
    if (budget_.exhausted()) return;
    // Only this block is passed over; its parent goes on with the next entry.
    if (open_blocks_.size() >= static_cast<std::size_t>(budget_.limits().max_depth)) {
        budget_.leave_out_block();
        return;
    }
    // The block's last four bytes hold its directory's offset from the block start. With start 26
    // and length 1000 they are read at 1022; a value of 900 puts the directory at 926.
    input_file.seek(position_at(start, static_cast<std::uint32_t>(length) - 4));
    const std::uint32_t directory = u32();
    input_file.seek(position_at(start, directory));
    // The key takes the position actually reached, since a failed seek leaves the stream elsewhere
    // than the offset says.
    const block_key key{start, input_file.tell()};
    // The repeat check comes first, so a block refused by it uses up no directory from the budget.
    if (open_blocks_.contains(key) || !budget_.enter_directory()) return;
    const std::uint16_t count = u16();
    open_blocks_.insert(key);
    for (std::uint32_t i = 0; i < count && !at_end_of_input(input_file) && budget_.take_entry(); ++i) {
        const std::uint16_t tag = u16();
        const auto size = static_cast<std::int32_t>(u32());
        const std::int32_t data = position_at(start, u32());
        // Taken before the entry is treated, which may move the stream far away, even through a
        // whole nested block.
        const std::int64_t next_entry = input_file.tell();
        treat_entry(tag, size, data);
        if (budget_.exhausted()) break;
        input_file.seek(next_entry);
    }
    // Once closed, the block may be walked again from another entry; only nesting inside itself is
    // refused.
    open_blocks_.erase(key);
}

void ciff_walk::treat_entry(std::uint16_t tag, std::int32_t size, std::int32_t data) {
    if (is_sub_directory(tag)) {
        walk(data, size);
    } else if (tag == make_and_model_tag) {
        input_file.seek(data);
        // The model string starts right after the maker string's zero byte, so it can be read only
        // where the skip succeeded.
        if (maker_strings_.skip(input_file, budget_)) read_model(job_, budget_);
    } else if (tag == sensor_info_tag) {
        input_file.seek(position_at(data, 2));  // the first field is not used
        camera.sensor_width = u16();
        camera.sensor_height = u16();
    } else if (tag == decoder_table_tag) {
        input_file.seek(data);
        decoder_table_ = u32();
    }
}

}  // namespace

walk_report parse_ciff(conversion& job, const walk_limits& limits, std::int32_t start, std::int32_t length) {
    ciff_walk walk(job, limits);
    walk.walk(start, length);
    walk.finish();
    return walk.report();
}

}  // namespace rawvane
