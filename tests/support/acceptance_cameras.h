// Whole camera files with a known scene, and what a user should get back from
// them: the camera table as a user knows it (sizes, mosaic, multipliers, clip
// level), the value each image position carries on the 14-bit scale, and the
// colour conversion of a pixel worked out on this side.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/compressed_canon_files.h"
#include "support/uncompressed_canon_files.h"

namespace rawvane::testing {

enum class camera_family { uncompressed_canon, compressed_canon, nikon_uncompressed, nikon_compressed };

struct acceptance_camera {
    const char* name;   // short, for test names
    const char* model;  // as the file stores it
    camera_family family;
    int height;
    int width;
    std::uint32_t cfa_pattern;
    int colours;
    double red_mul;  // before the user's scaling
    double blue_mul;
    int clip_max;
};

// Test parameters print as their name.
void PrintTo(const acceptance_camera& camera, std::ostream* out);

// How the camera's sensor is laid out; throws std::invalid_argument for a
// camera of another family.
const compressed_canon_camera& compressed_canon_layout(const acceptance_camera& camera);
const uncompressed_canon_camera& uncompressed_canon_layout(const acceptance_camera& camera);

// Every supported camera, one row each; the D1H is written in the compressed form.
const std::vector<acceptance_camera>& acceptance_cameras();
const acceptance_camera& acceptance_camera_named(const std::string& name);

struct scene_options {
    // Value of every masked sample on the camera's own sample scale (10 or 12 bits).
    int masked = 0;
    // One masked sample (the first the sensor reads out) one lower than the rest.
    bool one_masked_lower = false;
    // "MM" files; the Nikon D1H is written big-endian whatever this says.
    bool big_endian = false;
    // Where the heap, and so the raw data of the uncompressed Canon cameras,
    // starts; the other cameras find their data at fixed offsets and keep 26.
    std::uint32_t header_length = 26;
};

struct camera_scene_file {
    std::vector<std::uint8_t> bytes;
    // Row-major height x width: the value the loader must store at each image position.
    std::vector<std::uint16_t> values;
};

camera_scene_file make_camera_scene_file(const acceptance_camera& camera, const scene_options& options = {});

// A Nikon D1 file (uncompressed form) whose 12-bit samples are `sample(row, col)`.
camera_scene_file nikon_d1_scene_file(const std::function<int(int row, int col)>& sample);
// Red and blue scaling that bring the D1's multipliers to exactly 1 (0.838 and
// 1.095 times these doubles round to 1.0), so that a linear output carries the
// channel values themselves.
const std::vector<std::string>& nikon_d1_unit_multipliers();

// Colour index of the mosaic at a sensor position.
int mosaic_colour(std::uint32_t pattern, int row, int col);

// How strongly each of the four mosaic colours of the four-colour cameras
// (green, magenta, cyan, yellow) responds to red, green and blue light.
inline constexpr double filter_response[4][3] = {
    {0.11, 0.86, 0.08}, {0.50, 0.29, 0.51}, {0.11, 0.92, 0.75}, {0.81, 0.98, 0.08}};

// The four-colour conversion matrix for the given red, green and blue
// multipliers, built by summing the inverses of the four three-colour subsets
// of the filter responses.
using colour_matrix = std::array<std::array<double, 4>, 3>;
colour_matrix cmyg_reference(const std::array<double, 3>& multipliers);

// Red, green, blue and the squared magnitude of a pixel's four channel values.
struct reference_rgb {
    double r = 0, g = 0, b = 0, magnitude_sq = 0;
};

struct colour_setup {
    int colours = 3;
    std::array<double, 3> multipliers{1, 1, 1};
    int clip_max = 16384;
    colour_matrix matrix{};
};
// The setup of `camera` once the user's red and blue scaling are applied.
colour_setup colour_setup_for(const acceptance_camera& camera, double red_scaling = 1, double blue_scaling = 1);
reference_rgb convert_pixel(const colour_setup& setup, const std::array<std::uint16_t, 4>& pixel);

// The linear 16-bit sample of the 48-bit formats.
std::uint16_t deep_sample(double channel, double brightness);

}  // namespace rawvane::testing
