// Fuzz target: the whole conversion of a file held in memory, written to a
// null stream. The first bytes choose the options a command line could give
// (writer, -bw, gamma, brightness, scalings, low light, thermal compensation,
// interpolation) and the speed switches; the file is the rest of the input.
// A picture is cut to a dozen or so rows before it is loaded, so that every
// input costs little and the loaders, interpolation, colour paths and writers
// are all reached in a short run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>

#include "common/conversion.h"
#include "driver/pipeline.h"
#include "fuzz_limits.h"
#include "identify/identify.h"
#include "output/writers.h"

namespace {

using namespace rawvane;

constexpr std::size_t option_bytes = 3;

// Values an option may take from the command line, the defaults first, then
// the edges of the approximated gamma term (exponents of magnitude 4 and just
// beyond it), of its brightness range (2^-64 to 2^64) and values past any edge
// (what "1e999" reads as included).
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double gammas[] = {0.8, 1,   0,    9,     -7,     9.000001, -7.000001, 0.45,
                             2.2, 0.5, -0.0, 1e300, -1e300, infinity, -infinity, 100};
constexpr double brightnesses[] = {1,     0,        -1,  0x1p-64, 0x1p64, 0x1.fffffp-65, 0x1.00001p64, 1e-300,
                                   1e300, infinity, 0.5, 2,       8,      0.125,         1e-5,         -infinity};
constexpr double scalings[] = {1, 0.7, 0, 1e300};
constexpr std::int32_t low_lights[] = {16, 0, 7168, 2147483647};

conversion_options options_from(const std::uint8_t* bytes) {
    static const output_writer writers[] = {write_ppm, write_psd, write_png, write_ppm};
    conversion_options options;
    options.writer = writers[bytes[0] & 3];
    // The program refuses -bw with the 48-bit writers before any file is read.
    options.black_and_white = options.writer == write_ppm && (bytes[0] & 4) != 0;
    options.thermal_comp = (bytes[0] & 8) != 0 ? 0 : 1;
    options.interp_mode = (bytes[0] & 16) != 0 ? -1 : 0;
    options.gamma = gammas[bytes[1] & 15];
    options.brightness = brightnesses[bytes[1] >> 4];
    options.red_scaling = scalings[bytes[2] & 3];
    options.blue_scaling = scalings[(bytes[2] >> 2) & 3];
    options.low_light = low_lights[(bytes[2] >> 4) & 3];
    return options;
}

speed_settings speed_from(std::uint8_t byte) {
    static const speed_settings environment = speed_settings::from_environment();
    speed_settings speed = environment;
    speed.wide_vectors = environment.wide_vectors && (byte & 32) == 0;
    speed.huffman_tables = (byte & 64) == 0;
    speed.fast_gamma = environment.fast_gamma && (byte & 128) == 0;
    return speed;
}

}  // namespace

// libFuzzer's coverage counters are shared by all threads, and threads bumping
// them at once make a run many times slower than one thread; so the fuzzer
// converts on one thread unless told otherwise. (The replay tests, without
// those counters, keep the threaded default.)
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("RAWVANE_THREADS", "1", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* sink = std::fopen("/dev/null", "wb");
    if (size < option_bytes) return 0;
    const conversion_options options = options_from(data);
    const speed_settings speed = speed_from(data[0]);
    // Each input is a run of its own: nothing carries over from the one before.
    conversion job(options, speed);
    job.input.open_memory(std::span(data + option_bytes, size - option_bytes));
    if (!identify_input(job, fuzz_walk_limits).is_ok()) return 0;
    if (!load_image(job, "fuzz input", fuzz_load_limits).has_picture()) return 0;
    if (prepare_image(job).is_ok()) (void)options.writer(job, sink);
    return 0;
}
