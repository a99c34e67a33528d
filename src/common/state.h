// The records a conversion works on: the options of the run, the description
// of the file being converted, and its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/status.h"

namespace rawvane {

class conversion;

// A loader fills the conversion's `image` from its input; a writer writes the
// picture to an open stream. Each says whether it could, and if not, why.
using raw_loader = status (*)(conversion& job);
using output_writer = status (*)(const conversion& job, std::FILE* out);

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

// Which code table a decoder tree pool was last built from. The pools keep their
// trees from file to file: a Canon file without a decoder-table entry decodes
// with the trees an earlier file left, and the Nikon loader builds its tree into
// the first Canon pool.
enum class tree_table : std::uint8_t { none, canon_set_0, canon_set_1, canon_set_2, nikon };
struct decoder_tables {
    tree_table first = tree_table::none;
    tree_table second = tree_table::none;  // never the Nikon table
};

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
    decoder_tables trees;

    // Length of `model` as a string of at most 64 characters.
    int model_length() const { return static_cast<int>(strnlen(model, model_size)); }
    std::string_view model_name() const { return {model, static_cast<std::size_t>(model_length())}; }

    // Colour index (0 to 3) of the mosaic at a sensor position; repeats every 8 rows and 2 columns.
    int cfa_color(int row, int col) const {
        return static_cast<int>((cfa_pattern >> (2 * (((row * 2) & 14) | (col & 1)))) & 3);
    }
};

// Four 16-bit channel values per pixel, rows of `camera.width` pixels.
using pixel = std::uint16_t[4];

// Pixels closer than this to an edge of the image lack the full 5 x 5
// neighbourhood of interpolation: it leaves them alone, and no writer shows them.
constexpr int image_border = 4;

}  // namespace rawvane
