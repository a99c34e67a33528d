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

// The loops over a row's planes, each built for the baseline and for AVX2
// (`run_vector_loop`). They call no shared inline code, so that no wider
// instruction can reach code that the baseline build runs.

// sum += 100 x (v x (d + t)) / ((d + F) / 2 + t) for each pixel, exactly as the
// integer division gives it. The numerator is below 65535 x (65535 + 114696) < 2^34,
// the divisor between 8 and 2^18, the quotient below 2 x 65535 < 2^17.
//
// With `single_precision`, where vectors are wide and single-precision division
// is several times faster: its quotient comes within 2^17 x 2^-22 < 1 of the
// true one (the numerator is rounded once, the quotient once), so its
// truncation is at most one off; the remainder, exact in 32-bit arithmetic that
// wraps (it lies between -2^18 and 2^19), says which way.
// Otherwise in double: both operands are exact, and the correctly rounded
// quotient of two integers below 2^53 truncates to the same integer as the
// integer division (a non-integer quotient n / d lies at least 1 / d from the
// next integer, farther than the rounding can move it).
template <bool single_precision>
RAWVANE_VECTOR_LOOP void add_estimates(std::int32_t* __restrict sums, const std::int32_t* __restrict neighbour,
                                       const std::int32_t* __restrict far, const std::int32_t* __restrict centre,
                                       int count, std::int32_t bias) {
    for (int i = 0; i < count; ++i) {
        // Both samples are non-negative, so the shift is the truncating division by 2.
        const std::int32_t divisor = ((centre[i] + far[i]) >> 1) + bias;
        if constexpr (single_precision) {
            const std::int32_t scale = centre[i] + bias;
            std::int32_t quotient = static_cast<std::int32_t>(static_cast<float>(neighbour[i]) *
                                                              static_cast<float>(scale) / static_cast<float>(divisor));
            const auto remainder = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(neighbour[i]) * static_cast<std::uint32_t>(scale) -
                static_cast<std::uint32_t>(quotient) * static_cast<std::uint32_t>(divisor));
            quotient += static_cast<std::int32_t>(remainder >= divisor) - static_cast<std::int32_t>(remainder < 0);
            sums[i] += estimate_weight * quotient;
        } else {
            const double numerator = static_cast<double>(neighbour[i]) * static_cast<double>(centre[i] + bias);
            sums[i] += estimate_weight * static_cast<std::int32_t>(numerator / static_cast<double>(divisor));
        }
    }
}

RAWVANE_VECTOR_LOOP void add_samples(std::int32_t* __restrict sums, const std::int32_t* __restrict neighbour,
                                     int count, std::int32_t weight) {
    for (int i = 0; i < count; ++i) sums[i] += weight * neighbour[i];
}

// (sum + weight / 2) / weight, truncated, limited to 16 bits, into channel `channel` of every
// second pixel. The multiplication by the reciprocal lands within far less than 1 / weight of
// the true quotient for sums below 2^31, so it can only fall short when the quotient is a
// whole number; the check below catches exactly that case.
RAWVANE_VECTOR_LOOP void store_channel(const std::int32_t* __restrict sums, int count, std::int32_t weight,
                                       double reciprocal, pixel* __restrict out, int channel) {
    const std::int32_t half = weight / 2;
    for (int i = 0; i < count; ++i) {
        const std::int32_t sum = sums[i] + half;
        std::int32_t quotient = static_cast<std::int32_t>(static_cast<double>(sum) * reciprocal);
        if ((quotient + 1) * weight <= sum) ++quotient;
        out[2 * i][channel] = static_cast<std::uint16_t>(quotient < max_channel_value ? quotient : max_channel_value);
    }
}

// One plane of a row's samples: channel `color` of every second pixel, less the
// black level as its subtraction would have left it (nothing below 0).
RAWVANE_VECTOR_LOOP void extract_plane(const pixel* __restrict first_pixel, int color, int count, std::int32_t black,
                                       std::int32_t* __restrict out) {
    for (int i = 0; i < count; ++i) {
        const std::int32_t sample = first_pixel[2 * i][color];
        out[i] = sample > black ? static_cast<std::uint16_t>(sample - black) : 0;
    }
}

}  // namespace

neighbour_plan make_neighbour_plan(const camera_info& camera, bool wide_vectors) {
    neighbour_plan plan;
    plan.wide = wide_vectors;
    for (int phase = 0; phase < 8; ++phase) {
        for (int parity = 0; parity < 2; ++parity) plan.classes[phase][parity] = make_class(camera, phase, parity);
    }
    return plan;
}

void extract_samples(const neighbour_plan& plan, const pixel* row_pixels, int row, int width, std::int32_t black,
                     std::int32_t* samples) {
    run_vector_loop<extract_plane>(plan.wide, row_pixels, plan.classes[row & 7][0].color, even_count(width), black,
                                   samples);
    run_vector_loop<extract_plane>(plan.wide, row_pixels + 1, plan.classes[row & 7][1].color, width / 2, black,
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
                    run_vector_loops<add_estimates<true>, add_estimates<false>>(
                        plan.wide, sums[step.color], neighbour, own(2 * k) + x, centre, count, bias);
                else
                    run_vector_loop<add_samples>(plan.wide, sums[step.color], neighbour, count, step.weight);
            }
            pixel* out = out_row + 2 * start + parity;
            for (int channel = 0; channel < colors; ++channel) {
                if (cls.weight[channel] == 0) continue;
                run_vector_loop<store_channel>(plan.wide, sums[channel], count, cls.weight[channel],
                                               cls.reciprocal_weight[channel], out, channel);
            }
        }
    }
}

}  // namespace rawvane
