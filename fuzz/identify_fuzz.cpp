// Fuzz target: identification and the container walkers over a file held in memory.
#include <cstddef>
#include <cstdint>

#include "common/input_file.h"
#include "identify/identify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rawvane::input_file.open_memory({data, size});
    (void)rawvane::identify_input();
    rawvane::input_file.close();
    return 0;
}
