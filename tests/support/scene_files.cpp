#include "support/scene_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

#include "support/nikon_encoder.h"

namespace rawvane::testing {

namespace {

int full_scale(const acceptance_camera& camera) {
    const bool twelve_bits = camera.family == camera_family::nikon_uncompressed ||
                             camera.family == camera_family::nikon_compressed ||
                             (camera.family == camera_family::compressed_canon && compressed_canon_layout(camera).low_bits);
    return twelve_bits ? 4095 : 1023;
}

// The sensor value of each mosaic colour for a point of the scene: the light
// divided by the camera's multipliers (which the conversion applies again),
// seen through the colour's filter.
class sensor_response {
public:
    sensor_response(const acceptance_camera& camera, double exposure) : full_(full_scale(camera)) {
        const std::array<double, 3> multipliers{camera.red_mul, 1, camera.blue_mul};
        for (int k = 0; k < 4; ++k)
            for (int o = 0; o < 3; ++o) {
                const double filter = camera.colours == 4 ? filter_response[k][o] : (k == o ? 1.0 : 0.0);
                weights_[k][o] = filter / multipliers[o];
            }
        double brightest = 0;
        for (int k = 0; k < camera.colours; ++k)
            brightest = std::max(brightest, weights_[k][0] + weights_[k][1] + weights_[k][2]);
        scale_ = exposure * full_ / brightest;
    }

    // Light beyond what the sensor takes gives its full scale.
    int operator()(int colour, const linear_rgb& light) const {
        const double* w = weights_[colour];
        const long value = std::lround(scale_ * (w[0] * light.r + w[1] * light.g + w[2] * light.b));
        return static_cast<int>(std::clamp(value, 0L, static_cast<long>(full_)));
    }

private:
    double weights_[4][3] = {};
    int full_;
    double scale_ = 0;
};

// The sensor values of the image, row by row, `camera.width` to a row.
std::vector<int> image_samples(const acceptance_camera& camera, const scene& light, double exposure) {
    const sensor_response response(camera, exposure);
    const double frame_height = camera.height * pixel_aspect(camera);
    std::vector<int> samples(static_cast<std::size_t>(camera.height) * static_cast<std::size_t>(camera.width));
    for (int r = 0; r < camera.height; ++r)
        for (int c = 0; c < camera.width; ++c)
            samples[static_cast<std::size_t>(r) * static_cast<std::size_t>(camera.width) + static_cast<std::size_t>(c)] =
                response(mosaic_colour(camera.cfa_pattern, r, c),
                         light((c + 0.5) / frame_height, (r + 0.5) * pixel_aspect(camera) / frame_height));
    return samples;
}

std::vector<std::uint16_t> identity_curve() {
    std::vector<std::uint16_t> curve(4096);
    std::iota(curve.begin(), curve.end(), std::uint16_t{0});
    return curve;
}

}  // namespace

double pixel_aspect(const acceptance_camera& camera) { return std::string(camera.model) == "NIKON D1X" ? 2.0 : 1.0; }

std::vector<std::uint8_t> make_scene_file(const acceptance_camera& camera, const scene& light, double exposure) {
    const std::vector<int> samples = image_samples(camera, light, exposure);
    const auto at = [&](int r, int c) {
        return samples[static_cast<std::size_t>(r) * static_cast<std::size_t>(camera.width) + static_cast<std::size_t>(c)];
    };
    switch (camera.family) {
    case camera_family::uncompressed_canon: {
        const auto& layout = uncompressed_canon_layout(camera);
        sensor_array sensor(layout.height, layout.samples_per_row);
        for (int r = 0; r < camera.height; ++r)
            for (int c = 0; c < camera.width; ++c) sensor.at(r, c) = static_cast<std::uint16_t>(at(r, c));
        return make_uncompressed_canon_file(layout, sensor);
    }
    case camera_family::compressed_canon: {
        const auto& layout = compressed_canon_layout(camera);
        compressed_sensor sensor{sensor_array(layout.sensor_height(), layout.sensor_width),
                                 sensor_array(layout.sensor_height(), layout.sensor_width)};
        for (int r = 0; r < camera.height; ++r)
            for (int c = 0; c < camera.width; ++c) set_sample_value(layout, sensor, r + layout.top, c + layout.left, at(r, c));
        return make_compressed_canon_file(layout, sensor, 0);
    }
    case camera_family::nikon_uncompressed:
    case camera_family::nikon_compressed: {
        nikon_scene sensor(nikon_rows, nikon_row_samples(camera.model));
        for (int r = 0; r < camera.height; ++r)
            for (int c = 0; c < camera.width; ++c) sensor.at(r, c) = at(r, c);
        const bool compressed = camera.family == camera_family::nikon_compressed;
        return make_nikon_file(camera.model, false, compressed, sensor, identity_curve());
    }
    }
    throw std::invalid_argument(camera.name);
}

namespace {

// Six saturated colours over six steps of grey, as on a printed chart.
constexpr linear_rgb patches[2][6] = {
    {{0.7, 0.06, 0.06}, {0.06, 0.6, 0.06}, {0.06, 0.06, 0.7}, {0.06, 0.6, 0.6}, {0.6, 0.06, 0.6}, {0.7, 0.65, 0.06}},
    {{0.9, 0.9, 0.9}, {0.59, 0.59, 0.59}, {0.36, 0.36, 0.36}, {0.19, 0.19, 0.19}, {0.09, 0.09, 0.09}, {0.03, 0.03, 0.03}},
};
constexpr linear_rgb surround{0.02, 0.02, 0.02};

linear_rgb grey(double level) { return {level, level, level}; }

}  // namespace

linear_rgb chart(double x, double y, double aspect) {
    const double margin = 0.03;
    // The two rows of patches fill the top half, with dark gaps between them.
    if (y < 0.5) {
        const double width = (aspect - margin) / 6;
        const double height = (0.5 - margin) / 2;
        const int column = static_cast<int>((x - margin) / width);
        const int row = static_cast<int>((y - margin) / height);
        const bool inside = x >= margin && y >= margin && column < 6 && row < 2 &&
                            x - margin - column * width < width - margin && y - margin - row * height < height - margin;
        return inside ? patches[row][column] : surround;
    }
    // A ramp from black to white across the whole width.
    if (y < 0.62) return y < 0.5 + margin ? surround : grey(std::clamp(x / aspect, 0.0, 1.0) * 0.9);
    if (y < 0.62 + margin || y > 1 - margin) return surround;
    // Below: a white disc on black at the left, bars of falling width at the right.
    const double radius = 0.17;
    const double centre_x = 0.25, centre_y = 0.81;
    if (x < 0.5) return std::hypot(x - centre_x, y - centre_y) <= radius ? grey(0.9) : surround;
    // Each white bar and the gap after it are 0.7 times the ones before, so
    // that the bars, summed, end near the right edge.
    const double left_edge = 0.55;
    double left = left_edge, bar = (aspect - margin - left_edge) * 0.15;
    while (left < aspect - margin && bar > 0.002) {
        if (x < left + bar) return grey(0.9);
        if (x < left + 2 * bar) return surround;
        left += 2 * bar;
        bar *= 0.7;
    }
    return surround;
}

}  // namespace rawvane::testing
