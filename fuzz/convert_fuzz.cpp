// Fuzz target: the whole conversion of a file held in memory, with every
// output format written to a null stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/conversion.h"
#include "driver/pipeline.h"
#include "identify/identify.h"
#include "output/writers.h"

// libFuzzer's coverage counters are shared by all threads, and threads bumping
// them at once make a run many times slower than one thread; so the fuzzer
// converts on one thread unless told otherwise. (The replay tests, without
// those counters, keep the threaded default.)
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("RAWVANE_THREADS", "1", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rawvane;
    static std::FILE* sink = std::fopen("/dev/null", "wb");
    static const output_writer writers[] = {write_ppm, write_psd, write_png};
    static const conversion_options options;
    static const speed_settings speed = speed_settings::from_environment();
    // Each input is a run of its own: nothing carries over from the one before.
    conversion job(options, speed);
    job.input.open_memory({data, size});
    if (!identify_input(job).is_ok() || !load_image(job, "fuzz input").has_picture()) return 0;
    // One writer per input, chosen by the input itself, keeps each run short.
    if (prepare_image(job).is_ok()) (void)writers[size % 3](job, sink);
    return 0;
}
