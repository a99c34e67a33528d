// Process-wide conversion state: one instance of each record for the whole run.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/status.h"

namespace rawvane {

// A loader fills `image` from `input_file`; a writer writes the picture to an open
// stream. Each says whether it could, and if not, why.
using raw_loader = status (*)();
using output_writer = status (*)(std::FILE* out);

struct conversion_options {
    double brightness = 1.0;
    double gamma = 0.8;
    double red_scaling = 1.0;
    double blue_scaling = 1.0;
    std::int32_t thermal_comp = 1;
    std::int32_t low_light = 16;
    std::int32_t black_and_white = 0;
    std::int32_t interp_mode = 0;
    bool to_stdout = false;
    const char* output_directory = nullptr;  // -o: outputs go there instead of beside their inputs
    output_writer writer = nullptr;  // the driver chooses the PPM writer unless told otherwise
    char output_extension[5] = ".ppm";
};

constexpr int model_size = 64;

struct camera_info {
    // Not always zero-terminated: read it with `model_length`.
    char model[model_size] = {};
    std::uint16_t byte_order = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::uint32_t cfa_pattern = 0;
    std::int32_t color_count = 0;
    raw_loader loader = nullptr;
    double color_mul[3] = {};
    std::int32_t clip_max = 0;
    std::int32_t ff_stuffing = 0;
    std::int32_t sensor_width = 0;
    std::int32_t sensor_height = 0;
    std::int32_t sub_ifd_offset = 0;
    double cmyg_matrix[3][4] = {};
    std::int32_t black = 0;
};

extern conversion_options options;
extern camera_info camera;

// Four 16-bit channel values per pixel, rows of `camera.width` pixels.
using pixel = std::uint16_t[4];
extern pixel* image;
extern pixel* image_copy;

// Length of `camera.model` as a string of at most 64 characters.
int model_length();

// Colour index (0 to 3) of the mosaic at a sensor position; repeats every 8 rows and 2 columns.
inline int cfa_color(int row, int col) {
    return static_cast<int>((camera.cfa_pattern >> (2 * (((row * 2) & 14) | (col & 1)))) & 3);
}

}  // namespace rawvane
