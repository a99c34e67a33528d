/*
 * Averages the colours found in the 3 by 3 neighbourhood of each pixel that lies at least four
 * pixels from every edge. reference_interpolate copies the image first; interpolate_pixel then
 * reads samples from that copy alone and writes into the job, so a finished pixel never influences
 * its neighbours.
 */
#include "support/reference_interpolation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/conversion.h"

namespace rawvane::testing {

namespace {

using mosaic = std::vector<std::array<std::uint16_t, 4>>;

// 64-bit integer arithmetic throughout, with the nine divisions as written.
void interpolate_pixel(conversion& job, const mosaic& measured, int row, int col, std::int32_t bias, int colors) {
    const camera_info& camera = job.camera;
    const auto copied_pixel = [&](int r, int c) {
        return measured[static_cast<std::size_t>(r) * static_cast<std::size_t>(camera.width) + static_cast<std::size_t>(c)]
            .data();
    };
    const int centre_color = camera.cfa_color(row, col);
    const std::int64_t centre = copied_pixel(row, col)[centre_color];
    std::int64_t sum[4] = {0, 0, 0, 0};
    std::int64_t weight[4] = {0, 0, 0, 0};
    for (int k = -1; k <= 1; ++k) {
        // For k = 0 this compares the centre with itself, so the pixel's own row takes the first
        // branch below.
        const bool same_color_triple = camera.cfa_color(row + 2 * k, col) == centre_color;
        for (int x = -1; x <= 1; ++x) {
            const int color = camera.cfa_color(row + k, col + x);
            const std::int64_t sample = copied_pixel(row + k, col + x)[color];
            if (same_color_triple) {
                const std::int64_t far = copied_pixel(row + 2 * k, col + 2 * x)[centre_color];
                // Scales the sample by the centre against the mean of centre and far: with bias 8,
                // centre 100, far 200 and sample 150 it adds 100 * (150 * 108 / 158) = 100 * 102.
                // The product can exceed 32 bits.
                sum[color] += 100 * (sample * (centre + bias) / ((centre + far) / 2 + bias));
                weight[color] += 100;
            } else if (color != centre_color) {
                const std::int64_t w = x == 0 ? 128 : 64;
                sum[color] += w * sample;
                weight[color] += w;
            }
        }
    }
    std::uint16_t* out = job.image[static_cast<std::size_t>(row) * static_cast<std::size_t>(camera.width) +
                               static_cast<std::size_t>(col)];
    for (int channel = 0; channel < colors; ++channel) {
        // A colour the neighbourhood lacks keeps the value it had.
        if (weight[channel] == 0) continue;
        out[channel] = static_cast<std::uint16_t>(
            std::min<std::int64_t>((sum[channel] + weight[channel] / 2) / weight[channel], 65535));
    }
}

}  // namespace

void reference_interpolate(conversion& job) {
    const camera_info& camera = job.camera;
    if (camera.height < 9) return;
    mosaic measured(job.pixel_count());
    for (std::size_t i = 0; i < measured.size(); ++i)
        for (std::size_t ch = 0; ch < 4; ++ch) measured[i][ch] = job.image[i][ch];
    // Ranges from 8 to 114696, so the divisor in interpolate_pixel stays above zero even for black
    // samples.
    const std::int32_t bias = std::clamp(job.options.low_light, 0, 7168) * 16 + 8;
    const int colors = std::min(camera.color_count, 4);
    for (int row = 4; row < camera.height - 4; ++row) {
        for (int col = 4; col < camera.width - 4; ++col) interpolate_pixel(job, measured, row, col, bias, colors);
    }
}

}  // namespace rawvane::testing
