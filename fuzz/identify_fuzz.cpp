// Fuzz target: identification and the container walkers over a file held in
// memory, within caps tighter than a run's so that a walk that fans out or
// loops ends soon.
#include <cstddef>
#include <cstdint>

#include "common/conversion.h"
#include "fuzz_limits.h"
#include "identify/identify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rawvane;
    static const conversion_options options;
    static const speed_settings speed = speed_settings::from_environment();
    conversion job(options, speed);
    job.input.open_memory({data, size});
    (void)identify_input(job, fuzz_walk_limits);
    return 0;
}
