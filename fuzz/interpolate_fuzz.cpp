// Fuzz target: the banded, in-place interpolation against the plain one that
// works pixel by pixel, on a small mosaic the input gives. The first bytes
// choose the mosaic pattern (one the tests use, or any with four colours), the
// size, the black level, the low-light setting and the thread count; the
// samples follow. The fast version runs with the baseline loops on one thread
// and with the widest loops the processor has on several, handing each
// finished row on; any pixel that differs from the plain one's, or a row
// handed on other than once, stops the run.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/conversion.h"
#include "common/state.h"
#include "driver/pipeline.h"
#include "input_bytes.h"
#include "process/interpolate.h"
#include "support/mosaic_patterns.h"
#include "support/reference_interpolation.h"

namespace {

using namespace rawvane;
using fuzzing::input_bytes;
using testing::mosaic_pattern;
using testing::mosaic_patterns;

// Rows longer than the few hundred pixels a row is worked through at a time, and
// still a small picture.
constexpr int widest = 600;
constexpr int most_pixels = 12000;
constexpr int most_threads = 4;

using samples = std::vector<std::uint16_t>;

pixel* pixels_of(samples& values) { return reinterpret_cast<pixel*>(values.data()); }

// The fast version's picture, and how often each row was handed on.
samples interpolated(const conversion_options& options, const camera_info& shape, const samples& mosaic,
                     std::int32_t black, const speed_settings& speed) {
    samples picture = mosaic;
    conversion fast(options, speed);
    fast.camera = shape;
    fast.image = pixels_of(picture);
    std::vector<std::atomic<int>> handed_on(static_cast<std::size_t>(shape.height));
    const finished_rows after = {[](int) {}, [&handed_on](int, int row) { ++handed_on[static_cast<std::size_t>(row)]; }};
    if (!interpolate_in_place(fast, black, &after).is_ok()) std::abort();
    fast.image = nullptr;
    const bool has_interior = shape.height > 2 * image_border && shape.width > 0;
    for (int row = 0; row < shape.height; ++row) {
        const bool interior = has_interior && row >= image_border && row < shape.height - image_border;
        if (handed_on[static_cast<std::size_t>(row)] != (interior ? 1 : 0)) std::abort();
    }
    return picture;
}

// The plain version's, over the mosaic less the black level.
samples plain(const conversion_options& options, const camera_info& shape, const samples& mosaic, std::int32_t black) {
    samples picture = mosaic;
    const speed_settings speed;
    conversion job(options, speed);
    job.camera = shape;
    job.camera.black = black;
    job.image = pixels_of(picture);
    subtract_black(job);
    testing::reference_interpolate(job);
    return picture;
}

// The border keeps the samples as loaded, where the plain version takes the black
// level off every sample: the pixels inside it are compared then.
bool same_picture(const camera_info& shape, const samples& a, const samples& b, bool whole) {
    if (whole) return a == b;
    const auto width = static_cast<std::size_t>(shape.width);
    if (width <= 2 * image_border) return true;
    for (int row = image_border; row < shape.height - image_border; ++row) {
        const auto first = static_cast<std::ptrdiff_t>((static_cast<std::size_t>(row) * width + image_border) * 4);
        const auto end = static_cast<std::ptrdiff_t>((static_cast<std::size_t>(row + 1) * width - image_border) * 4);
        if (!std::equal(a.begin() + first, a.begin() + end, b.begin() + first)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_bytes in(data, size);
    const std::uint64_t flags = in.take(1);
    camera_info shape;
    const std::uint64_t choice = in.take(1);
    const mosaic_pattern pattern =
        choice < std::size(mosaic_patterns) ? mosaic_patterns[choice] : mosaic_pattern{static_cast<std::uint32_t>(in.take(4)), 4};
    shape.cfa_pattern = pattern.pattern;
    shape.color_count = pattern.colors;
    shape.width = static_cast<int>(in.take(2) % (widest + 1));
    shape.height = static_cast<int>(in.take(1));
    if (shape.width > 0) shape.height = std::min(shape.height, most_pixels / shape.width);
    const auto black = static_cast<std::int32_t>(flags & 1 ? in.take(2) : 0);
    // Any setting, or one of those the clamp leaves as they are.
    conversion_options options;
    options.low_light = static_cast<std::int32_t>(flags & 2 ? in.take(4) : in.take(2) % 7169);
    const int threads = 1 + static_cast<int>(in.take(1) % most_threads);

    // Each pixel's sample in its own channel; the others hold values no stage may
    // read, or 0, as a loader leaves them, where the black level is taken off them
    // too. Room for one pixel at least, so that a picture of none still points at
    // memory, as an allocated image does.
    samples mosaic(std::max<std::size_t>(static_cast<std::size_t>(shape.height) * static_cast<std::size_t>(shape.width), 1) * 4);
    for (int row = 0; row < shape.height; ++row) {
        for (int col = 0; col < shape.width; ++col) {
            std::uint16_t* p = &mosaic[(static_cast<std::size_t>(row) * static_cast<std::size_t>(shape.width) + static_cast<std::size_t>(col)) * 4];
            for (int ch = 0; ch < 4; ++ch) p[ch] = black ? 0 : static_cast<std::uint16_t>(0xA5A5 ^ (row * 131 + col * 7 + ch));
            p[shape.cfa_color(row, col)] = static_cast<std::uint16_t>(flags & 4 ? in.take(2) : in.take(1) << (flags >> 4));
        }
    }

    static const bool wide_available = speed_settings::from_environment().wide_vectors;
    const samples expected = plain(options, shape, mosaic, black);
    const samples baseline = interpolated(options, shape, mosaic, black, {1, false, true});
    const samples widest_loops = interpolated(options, shape, mosaic, black, {threads, wide_available, true});
    if (!same_picture(shape, baseline, expected, black == 0) || !same_picture(shape, widest_loops, expected, black == 0))
        std::abort();
    return 0;
}
