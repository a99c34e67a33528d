#include "output/white_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "output/picture.h"
#include "output/sample_limit.h"

namespace rawvane {

namespace {

constexpr int bin_count = 4096;
constexpr std::int32_t bin_width = 64;
// Every magnitude from here up, however large, counts in the last bin.
constexpr std::int32_t last_bin_start = (bin_count - 1) * bin_width;
// Keeps nearly black pictures from being stretched into noise.
constexpr std::int32_t least_white = 512;

int magnitude_bin(double magnitude_sq) {
    return limited_sample(std::sqrt(magnitude_sq), last_bin_start) / bin_width;
}

}  // namespace

std::int32_t white_level() {
    // 64-bit counters: no picture size can make a count wrap.
    std::array<std::int64_t, bin_count> histogram{};
    std::mutex adding;
    // Each band counts its rows on its own; the counts are added up afterwards, which
    // gives the same histogram in any order.
    run_in_bands(0, picture_height(), [&](int first, int end) {
        std::array<std::int64_t, bin_count> counts{};
        for (int y = first; y < end; ++y) {
            convert_picture_row(y, [&counts](int, const rgb_span& span) {
                const int count = span.count;
                int bins[rgb_span_size];
                for (int i = 0; i < count; ++i) bins[i] = magnitude_bin(span.magnitude_sq[i]);
                for (int i = 0; i < count; ++i) ++counts[bins[i]];
            });
        }
        const std::lock_guard<std::mutex> lock(adding);
        for (int bin = 0; bin < bin_count; ++bin) histogram[bin] += counts[bin];
    });
    const auto threshold = static_cast<std::int64_t>(static_cast<double>(picture_pixel_count()) * 0.01);
    std::int64_t brighter = 0;
    int white_bin = -1;
    for (int bin = bin_count - 1; bin >= 0; --bin) {
        brighter += histogram[bin];
        if (brighter > threshold) {
            white_bin = bin;
            break;
        }
    }
    return std::max(least_white, white_bin * bin_width + bin_width - 1);
}

}  // namespace rawvane
