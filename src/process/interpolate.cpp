#include "process/interpolate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/state.h"

namespace rawvane {
namespace {

// Pixels closer than this to an edge are left alone, so the 5 x 5 window stays inside.
constexpr int border = 4;

// The user's low-light setting is limited to this range: below 0 a divisor could reach 0,
// and 7168 is the largest setting whose products still fit 32 bits for 14-bit samples.
constexpr std::int32_t max_low_light = 7168;

constexpr std::int32_t estimate_weight = 100;
constexpr std::int32_t straight_weight = 128;  // neighbour directly above or below
constexpr std::int32_t diagonal_weight = 64;

constexpr std::int32_t max_channel_value = 65535;

std::int32_t low_light_bias() {
    return std::clamp(options.low_light, std::int32_t{0}, max_low_light) * 16 + 8;
}

const std::uint16_t* copied_pixel(int row, int col) {
    return image_copy[static_cast<std::size_t>(row) * static_cast<std::size_t>(camera.width) +
                      static_cast<std::size_t>(col)];
}

// The neighbour's sample scaled by how the centre compares with the mean of itself and the
// far pixel, which stands in for the centre's colour at the neighbour's place. The product
// needs 64 bits once samples go beyond 14 bits; the quotient stays below twice the sample.
std::int32_t ratio_estimate(std::int32_t sample, std::int32_t centre, std::int32_t far, std::int32_t bias) {
    const std::int64_t numerator = std::int64_t{sample} * (centre + bias);
    const std::int32_t divisor = (centre + far) / 2 + bias;
    return static_cast<std::int32_t>(numerator / divisor);
}

void interpolate_pixel(int row, int col, std::int32_t bias, int colors) {
    const int centre_color = cfa_color(row, col);
    const std::int32_t centre = copied_pixel(row, col)[centre_color];
    // At most nine estimates below 2 x 65535 at weight 100 per channel: well inside 32 bits.
    std::int32_t sum[4] = {0, 0, 0, 0};
    std::int32_t weight[4] = {0, 0, 0, 0};

    for (int k = -1; k <= 1; ++k) {
        const bool same_color_triple = cfa_color(row + 2 * k, col) == centre_color;
        for (int x = -1; x <= 1; ++x) {
            const int color = cfa_color(row + k, col + x);
            const std::int32_t sample = copied_pixel(row + k, col + x)[color];
            if (same_color_triple) {
                const std::int32_t far = copied_pixel(row + 2 * k, col + 2 * x)[centre_color];
                sum[color] += estimate_weight * ratio_estimate(sample, centre, far, bias);
                weight[color] += estimate_weight;
            } else if (color != centre_color) {
                // No far pixel of the centre's colour lies in this direction, so the
                // neighbour's own measurement is the best value at hand.
                const std::int32_t w = x == 0 ? straight_weight : diagonal_weight;
                sum[color] += w * sample;
                weight[color] += w;
            }
        }
    }

    std::uint16_t* out = image[static_cast<std::size_t>(row) * static_cast<std::size_t>(camera.width) +
                               static_cast<std::size_t>(col)];
    for (int channel = 0; channel < colors; ++channel) {
        if (weight[channel] == 0) continue;
        const std::int32_t value = (sum[channel] + weight[channel] / 2) / weight[channel];
        out[channel] = static_cast<std::uint16_t>(std::min(value, max_channel_value));
    }
}

}  // namespace

void interpolate_rows(int first_row, int end_row) {
    const int top = std::max(first_row, border);
    const int bottom = std::min(end_row, camera.height - border);
    const int right = camera.width - border;
    const std::int32_t bias = low_light_bias();
    const int colors = std::min(camera.color_count, 4);
    for (int row = top; row < bottom; ++row) {
        for (int col = border; col < right; ++col) interpolate_pixel(row, col, bias, colors);
    }
}

void first_interpolate() {
    if (camera.height < 9) return;
    interpolate_rows(0, camera.height);
}

}  // namespace rawvane
