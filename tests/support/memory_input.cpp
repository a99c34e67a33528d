#include "support/memory_input.h"

#include "support/test_conversion.h"

namespace rawvane::testing {

memory_input::memory_input(std::vector<std::uint8_t> bytes, bool ff_stuffing)
    : bytes_(std::move(bytes)), bits(input_file, ff_stuffing) {
    camera.ff_stuffing = ff_stuffing ? 1 : 0;
    input_file.open_memory(bytes_);
}

memory_input::~memory_input() { input_file.close(); }

}  // namespace rawvane::testing
