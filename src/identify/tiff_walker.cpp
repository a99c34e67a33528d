#include <unordered_set>

#include "common/byte_order.h"
#include "identify/walk_support.h"
#include "identify/walkers.h"

namespace rawvane {

namespace {

constexpr std::uint16_t tiff_magic = 42;
constexpr std::uint16_t model_tag = 272;
constexpr std::uint16_t sub_ifds_tag = 330;

void treat_entry(conversion& job, std::uint16_t tag, std::uint32_t value, walk_budget& budget) {
    if (tag == model_tag) {
        // Taken as an offset even when the string would fit in the field.
        job.input.seek(static_cast<std::int32_t>(value));
        read_model(job, budget);
    } else if (tag == sub_ifds_tag) {
        job.camera.sub_ifd_offset = static_cast<std::int32_t>(value);
    }
}

// Reads one IFD's entries; false when the walk has run out of budget.
bool walk_entries(conversion& job, walk_budget& budget) {
    input_stream& input = job.input;
    const std::uint16_t order = job.camera.byte_order;
    const std::uint16_t count = get_u16(input, order);
    for (std::uint32_t i = 0; i < count && !at_end_of_input(input); ++i) {
        if (!budget.take_entry()) return false;
        const std::uint16_t tag = get_u16(input, order);
        get_u16(input, order);  // field type
        get_u32(input, order);  // value count
        const std::uint32_t value = get_u32(input, order);
        const std::int64_t next_entry = input.tell();
        treat_entry(job, tag, value, budget);
        if (budget.exhausted()) return false;
        input.seek(next_entry);
    }
    return true;
}

}  // namespace

walk_report parse_tiff(conversion& job, const walk_limits& limits) {
    input_stream& input = job.input;
    const std::uint16_t order = job.camera.byte_order;
    walk_budget budget(limits);
    input.seek(2);
    if (get_u16(input, order) != tiff_magic) return budget.report();
    // An IFD read from a position already read would repeat the chain forever.
    // The position, not the offset, is the key: a failed seek reads wherever the stream is.
    std::unordered_set<std::int64_t> visited;
    for (std::uint32_t offset = get_u32(input, order); offset != 0; offset = get_u32(input, order)) {
        input.seek(static_cast<std::int32_t>(offset));
        if (!visited.insert(input.tell()).second || !budget.enter_directory()) break;
        if (!walk_entries(job, budget)) break;
    }
    return budget.report();
}

}  // namespace rawvane
