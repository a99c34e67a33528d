#include "process/interpolation_kernel.h"

#include <algorithm>
#include <cstring>

namespace rawvane {

namespace {

// Pixels closer than this to an edge are left alone, so the 5 x 5 window stays inside.
constexpr int border = 4;

constexpr std::int32_t estimate_weight = 100;
constexpr std::int32_t straight_weight = 128;  // neighbour directly above or below
constexpr std::int32_t diagonal_weight = 64;

constexpr std::int32_t max_channel_value = 65535;

int even_count(int width) { return (width + 1) / 2; }

// Start of the plane of columns with parity `parity` within a sample row.
const std::int32_t* plane(const std::int32_t* row, int parity, int width) {
    return parity ? row + even_count(width) : row;
}

pixel_class make_class(int row_phase, int parity) {
    // Eight rows down keeps every row index positive; the pattern repeats every 8 rows.
    const int row = row_phase + 8;
    pixel_class result;
    result.color = cfa_color(row, parity);
    for (int k = -1; k <= 1; ++k) {
        const bool same_color_triple = cfa_color(row + 2 * k, parity) == result.color;
        for (int x = -1; x <= 1; ++x) {
            const int color = cfa_color(row + k, parity + x + 2);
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

// sum += 100 x (v x (d + t)) / ((d + F) / 2 + t) for each pixel.
//
// Done in double: the numerator is below 65535 x (65535 + 114696) < 2^34 and the
// divisor at least 8, so both are exact, and the correctly rounded quotient of two
// integers below 2^53 truncates to the same integer as the integer division
// (a non-integer quotient n / d lies at least 1 / d from the next integer, farther
// than the rounding can move it).
void add_estimates(std::int32_t* __restrict sums, const std::int32_t* __restrict neighbour,
                   const std::int32_t* __restrict far, const std::int32_t* __restrict centre, int count,
                   std::int32_t bias) {
    for (int i = 0; i < count; ++i) {
        const double numerator = static_cast<double>(neighbour[i]) * static_cast<double>(centre[i] + bias);
        const std::int32_t divisor = (centre[i] + far[i]) / 2 + bias;
        sums[i] += estimate_weight * static_cast<std::int32_t>(numerator / static_cast<double>(divisor));
    }
}

void add_samples(std::int32_t* __restrict sums, const std::int32_t* __restrict neighbour, int count,
                 std::int32_t weight) {
    for (int i = 0; i < count; ++i) sums[i] += weight * neighbour[i];
}

// (sum + weight / 2) / weight, truncated, limited to 16 bits, into channel `channel` of every
// second pixel. The multiplication by the reciprocal lands within far less than 1 / weight of
// the true quotient for sums below 2^31, so it can only fall short when the quotient is a
// whole number; the check below catches exactly that case.
void store_channel(const std::int32_t* __restrict sums, int count, std::int32_t weight, double reciprocal,
                   pixel* __restrict out, int channel) {
    const std::int32_t half = weight / 2;
    for (int i = 0; i < count; ++i) {
        const std::int32_t sum = sums[i] + half;
        std::int32_t quotient = static_cast<std::int32_t>(static_cast<double>(sum) * reciprocal);
        if ((quotient + 1) * weight <= sum) ++quotient;
        out[2 * i][channel] = static_cast<std::uint16_t>(std::min(quotient, max_channel_value));
    }
}

}  // namespace

neighbour_plan make_neighbour_plan() {
    neighbour_plan plan;
    for (int phase = 0; phase < 8; ++phase) {
        for (int parity = 0; parity < 2; ++parity) plan.classes[phase][parity] = make_class(phase, parity);
    }
    return plan;
}

void extract_samples(const pixel* row_pixels, int row, int width, std::int32_t* samples) {
    for (int parity = 0; parity < 2; ++parity) {
        const int color = cfa_color(row, parity);
        std::int32_t* out = samples + (parity ? even_count(width) : 0);
        const int count = parity ? width / 2 : even_count(width);
        for (int i = 0; i < count; ++i) out[i] = row_pixels[2 * i + parity][color];
    }
}

void interpolate_row(const neighbour_plan& plan, const row_window& window, std::int32_t bias, int colors,
                     pixel* out_row, std::int32_t* sums) {
    const int width = window.width;
    const int stride = even_count(width);
    for (int parity = 0; parity < 2; ++parity) {
        // Columns border .. width - border - 1 of this parity are 2i + parity for i from 2 on.
        const int first = 2;
        const int count = (width - border - 1 - parity) / 2 - first + 1;
        if (count <= 0) continue;
        const pixel_class& cls = plan.classes[window.row & 7][parity];
        const auto own = [&](int k) { return plane(window.rows[2 + k], parity, width) + first; };
        const auto other = [&](int k) { return plane(window.rows[2 + k], 1 - parity, width) + first; };
        const std::int32_t* centre = own(0);

        for (int channel = 0; channel < 4; ++channel) {
            if (cls.weight[channel] != 0)
                std::memset(sums + channel * stride, 0, sizeof(std::int32_t) * static_cast<std::size_t>(count));
        }
        for (int s = 0; s < cls.step_count; ++s) {
            const neighbour_step& step = cls.steps[s];
            const int k = step.row_offset;
            const int x = step.column_offset;
            // Column c + x: the same plane for x = 0, the other one shifted by the parity otherwise.
            const std::int32_t* neighbour = x == 0 ? own(k) : other(k) + (x < 0 ? parity - 1 : parity);
            std::int32_t* channel_sums = sums + step.color * stride;
            if (step.estimate)
                add_estimates(channel_sums, neighbour, own(2 * k) + x, centre, count, bias);
            else
                add_samples(channel_sums, neighbour, count, step.weight);
        }
        pixel* out = out_row + 2 * first + parity;
        for (int channel = 0; channel < colors; ++channel) {
            if (cls.weight[channel] == 0) continue;
            store_channel(sums + channel * stride, count, cls.weight[channel], cls.reciprocal_weight[channel], out,
                          channel);
        }
    }
}

}  // namespace rawvane
