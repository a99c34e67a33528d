/*
 * Collects text in memory through open_memstream, whose buffer and length are current once
 * flushed, and frees it after closing.
 */
#include "driver/held_messages.h"

#include <cstdlib>

namespace rawvane {

held_messages::held_messages() : stream_(::open_memstream(&text_, &length_)) {}

held_messages::~held_messages() {
    if (stream_) std::fclose(stream_);
    std::free(text_);
}

void held_messages::pass_on(std::FILE* to) {
    if (!stream_ || std::fflush(stream_) != 0) return;
    std::fwrite(text_, 1, length_, to);
}

}  // namespace rawvane
