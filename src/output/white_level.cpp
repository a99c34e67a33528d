/*
 * Derives the white level from a histogram of pixel magnitudes. Each band of rows counts into a
 * histogram of its own, which is merged into the total under a lock. Once all bands are in, the
 * total is walked from the brightest bin down until more than 1 % of the picture is covered.
 */
#include "output/white_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "common/vector_width.h"
#include "output/picture.h"
#include "output/sample_limit.h"

namespace rawvane {

namespace {

constexpr int bin_count = static_cast<int>(magnitude_counts{}.size());
constexpr std::int32_t bin_width = 64;
// Every magnitude from here up, however large, counts in the last bin.
constexpr std::int32_t last_bin_start = (bin_count - 1) * bin_width;
// Keeps nearly black pictures from being stretched into noise.
constexpr std::int32_t least_white = 512;

// The root comes first because the input is squared: 1000000 gives 1000, which falls in bin 15.
// The limit of 4095 * 64 = 262080 keeps the index inside the array.
int magnitude_bin(double magnitude_sq) {
    return limited_sample(std::sqrt(magnitude_sq), last_bin_start) / bin_width;
}

RAWVANE_VECTOR_LOOP void bins_of(const rgb_span& span, int* __restrict bins) {
    const int count = span.count;
    for (int i = 0; i < count; ++i) bins[i] = magnitude_bin(span.magnitude_sq[i]);
}

}  // namespace

void add_counts(magnitude_counts& total, const magnitude_counts& counts) {
    for (std::size_t bin = 0; bin < total.size(); ++bin) total[bin] += counts[bin];
}

void count_picture_row(const conversion& job, int y, magnitude_counts& counts) {
    convert_picture_row(job, y, [&counts, wide = job.speed.wide_vectors](int, const rgb_span& span) {
        const int count = span.count;
        int bins[rgb_span_size];
        run_vector_loop<bins_of>(wide, span, bins);
        // Kept apart from the vector loop, as neighbouring pixels may add to the same bin.
        for (int i = 0; i < count; ++i) ++counts[static_cast<std::size_t>(bins[i])];
    });
}

std::int32_t white_level_of(const conversion& job, const magnitude_counts& counts) {
    // Truncated: 150 pixels give 1, so at least two must be counted.
    const auto threshold = static_cast<std::int64_t>(static_cast<double>(picture_pixel_count(job.camera)) * 0.01);
    std::int64_t brighter = 0;
    int white_bin = -1;
    for (int bin = bin_count - 1; bin >= 0; --bin) {
        brighter += counts[static_cast<std::size_t>(bin)];
        if (brighter > threshold) {
            white_bin = bin;
            break;
        }
    }
    // Bin 15 gives its top, 1023. An empty picture leaves `white_bin` at -1, which gives -1 and is
    // raised to 512.
    return std::max(least_white, white_bin * bin_width + bin_width - 1);
}

std::int32_t measure_white_level(const conversion& job) {
    magnitude_counts total{};
    std::mutex adding;
    // Each band counts its rows on its own; the counts are added up afterwards, which
    // gives the same histogram in any order.
    run_in_bands(0, picture_height(job.camera), job.speed.threads, [&](int first, int end) {
        magnitude_counts counts{};
        for (int y = first; y < end; ++y) count_picture_row(job, y, counts);
        const std::lock_guard<std::mutex> lock(adding);
        add_counts(total, counts);
    });
    return white_level_of(job, total);
}

}  // namespace rawvane
