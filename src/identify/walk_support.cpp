#include "identify/walk_support.h"

#include <cstring>

#include "common/input_file.h"
#include "common/state.h"

namespace rawvane {

walk_limits walker_limits;

bool at_end_of_input() { return input_file.tell() >= input_file.size(); }

void read_model() { input_file.read(camera.model, model_size); }

bool walk_budget::take(std::int64_t& used, std::int64_t amount, std::int64_t cap) {
    if (exhausted_ || used + amount > cap) {
        exhausted_ = true;
        return false;
    }
    used += amount;
    return true;
}

void skip_string(walk_budget& budget) {
    if (at_end_of_input()) return;
    const std::uint8_t* data = input_file.bytes().data();
    const std::int64_t from = input_file.tell();
    const std::int64_t remaining = input_file.size() - from;
    const void* zero = std::memchr(data + from, 0, static_cast<std::size_t>(remaining));
    const std::int64_t to = zero ? static_cast<const std::uint8_t*>(zero) - data + 1 : input_file.size();
    budget.charge_scan(to - from);
    input_file.seek(to);
}

}  // namespace rawvane
