// Fuzz target: each vector loop built for AVX2 against its baseline build, on
// values the input gives. The first byte chooses the loop:
// - colour: a span of pixels to red, green and blue, with three colours and
//   multipliers, or four and a matrix;
// - PPM: a span's bytes for a picture's white level, gamma and brightness, in
//   colour or grey, with the gamma term approximated or not;
// - white level: a small picture's rows counted into bins, and the level they
//   give, against the level measured in a pass of its own; then the picture's
//   PPM written on several threads, each band's rows at their place in a file,
//   against its rows written in order by one thread.
// The interpolation kernel's loops are compared in the interpolation target.
// Any value that differs stops the run; on a processor without AVX2 both builds
// are the baseline one and the run only checks that nothing crashes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "common/conversion.h"
#include "common/state.h"
#include "input_bytes.h"
#include "output/picture.h"
#include "output/ppm_pixels.h"
#include "output/white_level.h"
#include "output/writers.h"
#include "process/color.h"

namespace {

using namespace rawvane;
using fuzzing::input_bytes;

void expect(bool same) {
    if (!same) std::abort();
}

bool wide_available() {
    static const bool available = speed_settings::from_environment().wide_vectors;
    return available;
}

// Sensor values times the camera's multipliers, or any doubles at all.
double multiplier(input_bytes& in, bool any) { return any ? in.any_double() : 0.5 + 2 * in.fraction(2); }

camera_info camera_from(input_bytes& in) {
    const std::uint64_t flags = in.take(1);
    camera_info camera;
    camera.color_count = flags & 1 ? 4 : 3;
    camera.clip_max = static_cast<std::int32_t>(flags & 2 ? in.take(4) : in.take(2));
    for (double& mul : camera.color_mul) mul = multiplier(in, flags & 4);
    if (flags & 8) {
        for (auto& row : camera.cmyg_matrix)
            for (double& element : row) element = multiplier(in, flags & 4) - 1;
    } else if (camera.color_count == 4) {
        compute_cmyg_matrix(camera);
    }
    return camera;
}

// At least one pixel, so that a picture with no inside still has memory to point at, as
// an allocated image does.
std::vector<std::uint16_t> pixels_from(input_bytes& in, std::size_t count, bool full_range) {
    std::vector<std::uint16_t> values(std::max<std::size_t>(count, 1) * 4);
    for (std::uint16_t& value : values) value = static_cast<std::uint16_t>(full_range ? in.take(2) : in.take(2) & 0x3FFF);
    return values;
}

// The same doubles bit for bit, where a NaN matches any NaN: an infinite multiplier
// (-r 1e999) times a sample of 0 gives one, and the sign the processor gives it
// differs between a vector and a scalar multiplication; nothing after reads it.
bool same_values(const double* a, const double* b, int count) {
    for (int i = 0; i < count; ++i)
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i]) && !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    return true;
}

void compare_colour(input_bytes& in) {
    const camera_info camera = camera_from(in);
    const int count = static_cast<int>(in.take(2) % (rgb_span_size + 1));
    std::vector<std::uint16_t> values = pixels_from(in, static_cast<std::size_t>(count), true);
    const auto* pixels = reinterpret_cast<const pixel*>(values.data());
    rgb_span wide, baseline;
    rgb_converter(camera, wide_available()).convert(pixels, count, wide);
    rgb_converter(camera, false).convert(pixels, count, baseline);
    expect(wide.count == baseline.count && same_values(wide.r, baseline.r, count) &&
           same_values(wide.g, baseline.g, count) && same_values(wide.b, baseline.b, count) &&
           same_values(wide.magnitude_sq, baseline.magnitude_sq, count));
}

void compare_ppm(input_bytes& in) {
    const std::uint64_t flags = in.take(1);
    ppm_tone_settings settings{};
    settings.white = static_cast<double>(512 + in.take(3) % (262143 - 512 + 1));
    settings.gamma = flags & 1 ? in.any_double() : -7.5 + 17 * in.fraction(2);
    settings.brightness = flags & 2 ? in.any_double() : std::exp2(140 * in.fraction(2) - 70);
    settings.black_and_white = flags & 4;
    settings.fast_gamma = flags & 8;
    rgb_span span;
    span.count = static_cast<int>(in.take(2) % (rgb_span_size + 1));
    // Channels and magnitudes as a camera gives them, or any doubles.
    for (int i = 0; i < span.count; ++i) {
        double* channels[] = {&span.r[i], &span.g[i], &span.b[i]};
        for (double* channel : channels) *channel = flags & 16 ? in.any_double() : static_cast<double>(in.take(2));
        span.magnitude_sq[i] = flags & 32 ? in.any_double() : span.r[i] * span.r[i] + span.g[i] * span.g[i] + span.b[i] * span.b[i];
    }
    ppm_tone_settings baseline_settings = settings;
    settings.wide = wide_available();
    std::uint8_t wide_bytes[3 * rgb_span_size];
    std::uint8_t baseline_bytes[3 * rgb_span_size];
    const int wide_exact = ppm_pixels(settings).store(span, wide_bytes);
    const int baseline_exact = ppm_pixels(baseline_settings).store(span, baseline_bytes);
    expect(wide_exact == baseline_exact &&
           std::memcmp(wide_bytes, baseline_bytes, 3 * static_cast<std::size_t>(span.count)) == 0);
}

// A conversion over a picture the caller holds.
struct picture_job {
    picture_job(const camera_info& camera, pixel* image, const speed_settings& speed) : job(options, speed) {
        job.camera = camera;
        job.image = image;
    }
    static inline const conversion_options options;
    conversion job;
};

magnitude_counts counted_rows(const camera_info& camera, pixel* image, const speed_settings& speed) {
    const picture_job picture(camera, image, speed);
    magnitude_counts counts{};
    for (int y = 0; y < picture_height(camera); ++y) count_picture_row(picture.job, y, counts);
    return counts;
}

std::vector<char> ppm_in_order(const camera_info& camera, pixel* image, std::int32_t white) {
    const speed_settings one_thread{1, wide_available(), true};
    picture_job picture(camera, image, one_thread);
    picture.job.white_level = white;
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&bytes, &size);
    if (!memory) std::abort();
    (void)write_ppm(picture.job, memory);
    std::fclose(memory);
    std::vector<char> written(bytes, bytes + size);
    std::free(bytes);
    return written;
}

std::vector<char> ppm_in_place(const camera_info& camera, pixel* image, std::int32_t white) {
    // One file for the whole run, emptied for every input.
    static std::FILE* const file = std::tmpfile();
    if (!file || ::ftruncate(::fileno(file), 0) != 0) std::abort();
    std::rewind(file);
    const speed_settings threads{3, wide_available(), true};
    picture_job picture(camera, image, threads);
    picture.job.white_level = white;
    ppm_counts counts;
    (void)write_ppm_counting(picture.job, file, counts);
    expect(picture_height(camera) == 0 || counts.bands_in_place > 0);
    std::vector<char> written(static_cast<std::size_t>(std::max<long>(std::ftell(file), 0)));
    std::rewind(file);
    if (std::fread(written.data(), 1, written.size(), file) != written.size()) std::abort();
    return written;
}

// A picture of rows longer than a span, and still small.
constexpr int widest = 600;
constexpr int most_pixels = 12000;

void compare_white_level(input_bytes& in) {
    camera_info camera = camera_from(in);
    camera.width = static_cast<int>(in.take(2) % (widest + 1));
    camera.height = static_cast<int>(in.take(1));
    if (camera.width > 0) camera.height = std::min(camera.height, most_pixels / camera.width);
    std::vector<std::uint16_t> values = pixels_from(in, static_cast<std::size_t>(camera.width) * static_cast<std::size_t>(camera.height), in.take(1) & 1);
    auto* image = reinterpret_cast<pixel*>(values.data());
    const speed_settings wide{1, wide_available(), true};
    const speed_settings baseline{1, false, true};
    const magnitude_counts wide_counts = counted_rows(camera, image, wide);
    const magnitude_counts baseline_counts = counted_rows(camera, image, baseline);
    expect(wide_counts == baseline_counts);
    const std::int32_t counted = white_level_of(picture_job(camera, image, baseline).job, wide_counts);
    for (const speed_settings& speed : {baseline, speed_settings{3, wide_available(), true}})
        expect(measure_white_level(picture_job(camera, image, speed).job) == counted);
    expect(ppm_in_place(camera, image, counted) == ppm_in_order(camera, image, counted));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_bytes in(data, size);
    switch (in.take(1) % 3) {
    case 0: compare_colour(in); break;
    case 1: compare_ppm(in); break;
    default: compare_white_level(in); break;
    }
    return 0;
}
