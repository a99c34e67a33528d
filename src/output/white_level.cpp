#include "output/white_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "common/vector_width.h"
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

RAWVANE_VECTOR_LOOP void bins_of(const rgb_span& span, int* __restrict bins) {
    const int count = span.count;
    for (int i = 0; i < count; ++i) bins[i] = magnitude_bin(span.magnitude_sq[i]);
}

// 64-bit counters: no picture size can make a count wrap.
using histogram = std::array<std::int64_t, bin_count>;

void add_counts(histogram& total, const histogram& counts) {
    for (std::size_t bin = 0; bin < total.size(); ++bin) total[bin] += counts[bin];
}

void count_rows(int first, int end, histogram& counts) {
    const bool wide = wide_vectors();
    for (int y = first; y < end; ++y) {
        convert_picture_row(y, [&counts, wide](int, const rgb_span& span) {
            const int count = span.count;
            int bins[rgb_span_size];
            run_vector_loop<bins_of>(wide, span, bins);
            for (int i = 0; i < count; ++i) ++counts[static_cast<std::size_t>(bins[i])];
        });
    }
}

// Counts made while interpolation finished the rows, one histogram per piece of
// its work, until `white_level()` takes them.
std::vector<histogram> counted_ahead;
bool counts_waiting = false;

const finished_rows counting = {
    [](int pieces) { counted_ahead.assign(static_cast<std::size_t>(pieces), histogram{}); },
    [](int piece, int row) {
        // Image rows to picture rows: those of the border are not written out.
        const int y = row - picture_border;
        if (y >= 0 && y < picture_height()) count_rows(y, y + 1, counted_ahead[static_cast<std::size_t>(piece)]);
    },
};

histogram counted_picture() {
    histogram total{};
    if (counts_waiting) {
        for (const histogram& counts : counted_ahead) add_counts(total, counts);
        drop_counted_white_level();
        return total;
    }
    std::mutex adding;
    // Each band counts its rows on its own; the counts are added up afterwards, which
    // gives the same histogram in any order.
    run_in_bands(0, picture_height(), [&](int first, int end) {
        histogram counts{};
        count_rows(first, end, counts);
        const std::lock_guard<std::mutex> lock(adding);
        add_counts(total, counts);
    });
    return total;
}

}  // namespace

const finished_rows& white_level_counting() {
    // No rows handed over (a picture too small to have any) count as none at all.
    counted_ahead.clear();
    counts_waiting = true;
    return counting;
}

void drop_counted_white_level() {
    counted_ahead = {};
    counts_waiting = false;
}

std::int32_t white_level() {
    const histogram counts = counted_picture();
    const auto threshold = static_cast<std::int64_t>(static_cast<double>(picture_pixel_count()) * 0.01);
    std::int64_t brighter = 0;
    int white_bin = -1;
    for (int bin = bin_count - 1; bin >= 0; --bin) {
        brighter += counts[static_cast<std::size_t>(bin)];
        if (brighter > threshold) {
            white_bin = bin;
            break;
        }
    }
    return std::max(least_white, white_bin * bin_width + bin_width - 1);
}

}  // namespace rawvane
