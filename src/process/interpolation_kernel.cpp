#include "process/interpolation_kernel.h"

#include <cstring>

#include "common/vector_width.h"

namespace rawvane {

namespace {

constexpr std::int32_t estimate_weight = 100;
constexpr std::int32_t straight_weight = 128;  // neighbour directly above or below
constexpr std::int32_t diagonal_weight = 64;

constexpr std::int32_t max_channel_value = 65535;

int even_count(int width) { return (width + 1) / 2; }

// Start of the plane of columns with parity `parity` within a sample row.
const std::int32_t* plane(const std::int32_t* row, int parity, int width) {
    return parity ? row + even_count(width) : row;
}

pixel_class make_class(const camera_info& camera, int row_phase, int parity) {
    // Eight rows down keeps every row index positive; the pattern repeats every 8 rows.
    const int row = row_phase + 8;
    pixel_class result;
    result.color = camera.cfa_color(row, parity);
    for (int k = -1; k <= 1; ++k) {
        const bool same_color_triple = camera.cfa_color(row + 2 * k, parity) == result.color;
        for (int x = -1; x <= 1; ++x) {
            const int color = camera.cfa_color(row + k, parity + x + 2);
            neighbour_step step{k, x, color, same_color_triple, estimate_weight};
            if (!same_color_triple) {
                // No far pixel of the centre's colour lies in this direction, so the
                // neighbour's own measurement is the best value at hand.
                if (color == result.color) continue;
                step.weight = x == 0 ? straight_weight : diagonal_weight;
            }
            // The centre's estimate is its own sample exactly: no division needed.
            if (k == 0 && x == 0) step.estimate = false;
            result.steps[result.step_count++] = step;
            result.weight[color] += step.weight;
        }
    }
    for (int channel = 0; channel < 4; ++channel) {
        if (result.weight[channel] != 0) result.reciprocal_weight[channel] = 1.0 / result.weight[channel];
    }
    return result;
}

namespace baseline {
#define KERNEL_TARGET
#define KERNEL_SINGLE_PRECISION_QUOTIENT 0
#include "process/interpolation_loops.inc"
#undef KERNEL_SINGLE_PRECISION_QUOTIENT
#undef KERNEL_TARGET
}  // namespace baseline

#if defined(__x86_64__)
namespace avx2 {
#define KERNEL_TARGET __attribute__((target("avx2")))
#define KERNEL_SINGLE_PRECISION_QUOTIENT 1
#include "process/interpolation_loops.inc"
#undef KERNEL_SINGLE_PRECISION_QUOTIENT
#undef KERNEL_TARGET
}  // namespace avx2
#endif

const kernel_loops* widest_loops(bool wide_vectors) {
#if defined(__x86_64__)
    if (wide_vectors) return &avx2::loops;
#endif
    return &baseline::loops;
}

}  // namespace

neighbour_plan make_neighbour_plan(const camera_info& camera, bool wide_vectors) {
    neighbour_plan plan;
    plan.loops = widest_loops(wide_vectors);
    for (int phase = 0; phase < 8; ++phase) {
        for (int parity = 0; parity < 2; ++parity) plan.classes[phase][parity] = make_class(camera, phase, parity);
    }
    return plan;
}

void extract_samples(const neighbour_plan& plan, const pixel* row_pixels, int row, int width, std::int32_t black,
                     std::int32_t* samples) {
    plan.loops->extract_plane(row_pixels, plan.classes[row & 7][0].color, even_count(width), black, samples);
    plan.loops->extract_plane(row_pixels + 1, plan.classes[row & 7][1].color, width / 2, black,
                              samples + even_count(width));
}

void interpolate_row(const neighbour_plan& plan, const row_window& window, std::int32_t bias, int colors,
                     pixel* out_row) {
    const int width = window.width;
    // Pixels of one parity handled together: all planes of a span stay in the first-level cache.
    constexpr int span = 256;
    std::int32_t sums[4][span];
    for (int parity = 0; parity < 2; ++parity) {
        // Columns image_border .. width - image_border - 1 of this parity are 2i + parity for i from 2 on.
        const int first = 2;
        const int end = (width - image_border - 1 - parity) / 2 + 1;
        const pixel_class& cls = plan.classes[window.row & 7][parity];
        for (int start = first; start < end; start += span) {
            const int count = end - start < span ? end - start : span;
            const auto own = [&](int k) { return plane(window.rows[2 + k], parity, width) + start; };
            const auto other = [&](int k) { return plane(window.rows[2 + k], 1 - parity, width) + start; };
            const std::int32_t* centre = own(0);
            for (int channel = 0; channel < 4; ++channel) {
                if (cls.weight[channel] != 0) std::memset(sums[channel], 0, sizeof(std::int32_t) * static_cast<std::size_t>(count));
            }
            for (int s = 0; s < cls.step_count; ++s) {
                const neighbour_step& step = cls.steps[s];
                const int k = step.row_offset;
                const int x = step.column_offset;
                // Column c + x: the same plane for x = 0, the other one shifted by the parity otherwise.
                const std::int32_t* neighbour = x == 0 ? own(k) : other(k) + (x < 0 ? parity - 1 : parity);
                if (step.estimate)
                    plan.loops->add_estimates(sums[step.color], neighbour, own(2 * k) + x, centre, count, bias);
                else
                    plan.loops->add_samples(sums[step.color], neighbour, count, step.weight);
            }
            pixel* out = out_row + 2 * start + parity;
            for (int channel = 0; channel < colors; ++channel) {
                if (cls.weight[channel] == 0) continue;
                plan.loops->store_channel(sums[channel], count, cls.weight[channel], cls.reciprocal_weight[channel],
                                          out, channel);
            }
        }
    }
}

}  // namespace rawvane
