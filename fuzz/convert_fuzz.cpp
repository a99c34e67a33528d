// Fuzz target: the whole conversion of a file held in memory, with every
// output format written to a null stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/input_file.h"
#include "common/state.h"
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
    input_file.open_memory({data, size});
    if (!identify_input().is_ok() || !load_image("fuzz input").has_picture()) {
        input_file.close();
        release_image();
        return 0;
    }
    // One writer per input, chosen by the input itself, keeps each run short.
    if (prepare_image().is_ok()) (void)writers[size % 3](sink);
    release_image();
    return 0;
}
