#include "identify/walk_support.h"

#include <algorithm>
#include <cstring>

namespace rawvane {

bool at_end_of_input(const input_stream& input) { return input.tell() >= input.size(); }

bool walk_budget::take(std::int64_t& used, std::int64_t amount, std::int64_t cap) {
    if (exhausted_ || used + amount > cap) {
        exhausted_ = true;
        report_.cut_short = true;
        return false;
    }
    used += amount;
    return true;
}

bool read_model(conversion& job, walk_budget& budget) {
    const std::int64_t available = std::max<std::int64_t>(job.input.size() - job.input.tell(), 0);
    if (!budget.take_scan(std::min<std::int64_t>(available, model_size))) return false;
    job.input.read(job.camera.model, model_size);
    return true;
}

bool string_skipper::skip(input_stream& input_file, walk_budget& budget) {
    if (at_end_of_input(input_file)) return true;
    const std::int64_t from = input_file.tell();
    // The first run ending past `from` is the only one that can hold it, and
    // any other run lies beyond that one's start.
    const auto next = runs_.upper_bound(from);
    if (next != runs_.end() && next->second <= from) {
        input_file.seek(next->first);
        return true;
    }
    // Without a zero byte before the next run, the string ends where that run does.
    const std::int64_t limit = next != runs_.end() ? next->second : input_file.size();
    const std::int64_t room = budget.scan_room();
    const std::int64_t length = std::min(limit - from, room);
    const std::uint8_t* data = input_file.bytes().data();
    const void* zero = std::memchr(data + from, 0, static_cast<std::size_t>(length));
    if (zero) {
        const std::int64_t end = static_cast<const std::uint8_t*>(zero) - data + 1;
        budget.take_scan(end - from);
        runs_.emplace_hint(next, end, from);  // it ends before `next` starts
        input_file.seek(end);
        return true;
    }
    if (room < limit - from) {
        budget.take_scan(room + 1);  // the string runs on past what the budget allows: refused
        return false;
    }
    budget.take_scan(length);
    if (next != runs_.end()) {
        next->second = from;
        input_file.seek(next->first);
        return true;
    }
    runs_.emplace_hint(next, limit, from);
    input_file.seek(limit);
    return true;
}

}  // namespace rawvane
