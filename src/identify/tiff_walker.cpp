#include <unordered_set>

#include "common/input_file.h"
#include "common/state.h"
#include "identify/byte_order.h"
#include "identify/walk_support.h"
#include "identify/walkers.h"

namespace rawvane {

namespace {

constexpr std::uint16_t tiff_magic = 42;
constexpr std::uint16_t model_tag = 272;
constexpr std::uint16_t sub_ifds_tag = 330;

void treat_entry(std::uint16_t tag, std::uint32_t value, walk_budget& budget) {
    if (tag == model_tag) {
        // Taken as an offset even when the string would fit in the field.
        input_file.seek(static_cast<std::int32_t>(value));
        read_model(budget);
    } else if (tag == sub_ifds_tag) {
        camera.sub_ifd_offset = static_cast<std::int32_t>(value);
    }
}

// Reads one IFD's entries; false when the walk has run out of budget.
bool walk_entries(walk_budget& budget) {
    const std::uint16_t count = get_u16(input_file);
    for (std::uint32_t i = 0; i < count && !at_end_of_input(); ++i) {
        if (!budget.take_entry()) return false;
        const std::uint16_t tag = get_u16(input_file);
        get_u16(input_file);  // field type
        get_u32(input_file);  // value count
        const std::uint32_t value = get_u32(input_file);
        const std::int64_t next_entry = input_file.tell();
        treat_entry(tag, value, budget);
        if (budget.exhausted()) return false;
        input_file.seek(next_entry);
    }
    return true;
}

}  // namespace

walk_report parse_tiff() {
    walk_budget budget;
    input_file.seek(2);
    if (get_u16(input_file) != tiff_magic) return budget.report();
    // An IFD read from a position already read would repeat the chain forever.
    // The position, not the offset, is the key: a failed seek reads wherever the stream is.
    std::unordered_set<std::int64_t> visited;
    for (std::uint32_t offset = get_u32(input_file); offset != 0; offset = get_u32(input_file)) {
        input_file.seek(static_cast<std::int32_t>(offset));
        if (!visited.insert(input_file.tell()).second || !budget.enter_directory()) break;
        if (!walk_entries(budget)) break;
    }
    return budget.report();
}

}  // namespace rawvane
