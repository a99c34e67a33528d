/*
 * Builds camera files for tests together with the sample values expected from them, and works out
 * reference colours in double precision. A row of the camera table selects, by its family, the
 * writer that makes a scene, encodes it as a file and records the scaled values of the image area
 * row by row. On the colour side, the same row goes through colour_setup_for into a setup that
 * convert_pixel applies to one pixel, and deep_sample turns a resulting channel into a 16-bit
 * sample. Lookups by name or model throw std::invalid_argument when nothing matches.
 */
#include "support/acceptance_cameras.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "support/ciff_writer.h"
#include "support/compressed_canon_files.h"
#include "support/nikon_encoder.h"
#include "support/uncompressed_canon_files.h"

namespace rawvane::testing {

namespace {

using family = camera_family;

// Row-major index into the expected values. With row = height and col = 0 it is the number of
// pixels, which is how the writers size the array: 776 rows of 960 give 744960.
std::size_t at(const acceptance_camera& camera, int row, int col) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(camera.width) + static_cast<std::size_t>(col);
}

camera_scene_file uncompressed_canon_file(const acceptance_camera& camera, const scene_options& options) {
    const auto& layout = uncompressed_canon_layout(camera);
    sensor_array sensor = camera_scene(layout, static_cast<std::uint16_t>(options.masked));
    // Lowers one sample in the first column right of the image, and only where rows hold more
    // samples than the image is wide. It has to come before pack_sensor, or the file would not
    // carry the change.
    if (options.one_masked_lower && layout.width < layout.samples_per_row) --sensor.at(0, layout.width);
    ciff_layout container;
    container.big_endian = options.big_endian;
    container.header_length = options.header_length;
    container.raw = pack_sensor(layout, sensor);
    container.root.push_back({0x300a, {}, {make_and_model_entry("Canon", camera.model)}});
    camera_scene_file file{write_ciff(container), {}};
    file.values.resize(at(camera, camera.height, 0));
    for (int r = 0; r < camera.height; ++r)
        for (int c = 0; c < camera.width; ++c) file.values[at(camera, r, c)] = static_cast<std::uint16_t>(sensor.at(r, c) * 16);
    return file;
}

// The code table sets differ per camera, so that all three are used.
int table_set_for(const compressed_canon_camera& layout) {
    // Layouts are matched by address, so a copy of a table entry would not be found and would get
    // set 0. The entry at index 4 gets set 1.
    for (std::size_t i = 0; i < std::size(compressed_canon_cameras); ++i)
        if (compressed_canon_cameras[i] == &layout) return static_cast<int>(i % 3);
    return 0;
}

// Scans row by row and lowers only the first masked sample by one, then stops. A layout with no
// masked place leaves the sensor as it was.
void lower_first_masked(const compressed_canon_camera& layout, compressed_sensor& sensor) {
    for (int r = 0; r < layout.sensor_height(); ++r) {
        for (int c = 0; c < layout.sensor_width; ++c) {
            if (layout.classify(r, c) != compressed_canon_camera::place::masked) continue;
            set_sample_value(layout, sensor, r, c, sample_value(layout, sensor, r, c) - 1);
            return;
        }
    }
}

camera_scene_file compressed_canon_file(const acceptance_camera& camera, const scene_options& options) {
    const auto& layout = compressed_canon_layout(camera);
    compressed_sensor sensor = compressed_scene(layout, static_cast<std::uint16_t>(options.masked));
    if (options.one_masked_lower) lower_first_masked(layout, sensor);
    camera_scene_file file{make_compressed_canon_file(layout, sensor, table_set_for(layout), options.big_endian), {}};
    // Samples with separate low bits are scaled by 4 and the others by 16, so 1000 is expected as
    // 4000 or as 16000.
    const int scale = layout.low_bits ? 4 : 16;
    file.values.resize(at(camera, camera.height, 0));
    // The file holds the whole sensor, but the expected values cover only the image, whose pixel
    // (0, 0) lies at (top, left) on the sensor.
    for (int r = 0; r < camera.height; ++r)
        for (int c = 0; c < camera.width; ++c)
            file.values[at(camera, r, c)] =
                static_cast<std::uint16_t>(sample_value(layout, sensor, r + layout.top, c + layout.left) * scale);
    return file;
}

camera_scene_file nikon_uncompressed_file(const acceptance_camera& camera,
                                          const std::function<int(int row, int col)>& sample, bool big_endian) {
    // A row in the file may hold more samples than the image is wide. The scene is filled to this
    // full count, while the expected values below stop at camera.width.
    const int columns = nikon_row_samples(camera.model);
    nikon_scene scene(camera.height, columns);
    for (int r = 0; r < camera.height; ++r) {
        // The samples a D1X row holds beyond the image are bright, so that one stored shows.
        for (int c = 0; c < columns; ++c) scene.at(r, c) = c < camera.width ? sample(r, c) : 4095 - r % 7;
    }
    camera_scene_file file{make_nikon_file(camera.model, big_endian, false, scene, {}), {}};
    file.values.resize(at(camera, camera.height, 0));
    for (int r = 0; r < camera.height; ++r)
        for (int c = 0; c < camera.width; ++c) file.values[at(camera, r, c)] = static_cast<std::uint16_t>(scene.at(r, c) * 4);
    return file;
}

// Neighbouring samples differ by steps of 37 down and 11 across, plus a small term that keeps the
// pattern from being a plain ramp. Values wrap to stay within 0 to 4095: row 100, column 50 gives
// 3700 + 550 + 2 = 4252, stored as 156.
int nikon_test_sample(int r, int c) { return (r * 37 + c * 11 + (r * c) % 3) % 4096; }

// Written big-endian, so that both byte orders of the Nikon files are covered.
camera_scene_file nikon_compressed_file(const acceptance_camera& camera) {
    const nikon_scene scene = nikon_test_scene(camera.height, nikon_row_samples(camera.model));
    const std::vector<std::uint16_t> curve = nikon_test_curve();
    camera_scene_file file{make_nikon_file(camera.model, true, true, scene, curve), {}};
    // Scene samples are indexes into the curve. One beyond its end is expected to give the last
    // entry, so the index is clamped before the lookup.
    const int last = static_cast<int>(curve.size()) - 1;
    file.values.resize(at(camera, camera.height, 0));
    for (int r = 0; r < camera.height; ++r)
        for (int c = 0; c < camera.width; ++c)
            file.values[at(camera, r, c)] = static_cast<std::uint16_t>(curve[std::clamp(scene.at(r, c), 0, last)] * 4);
    return file;
}

}  // namespace

const std::vector<acceptance_camera>& acceptance_cameras() {
    // Built once and kept until the program ends, so references handed out by
    // acceptance_camera_named stay valid. The model texts are matched or written exactly as they
    // stand, including the space that ends "NIKON D1 ".
    static const std::vector<acceptance_camera> cameras = {
        {"PowerShot600", "Canon PowerShot 600", family::uncompressed_canon, 613, 854, 0xe1e4e1e4, 4, 1.667, 1.667, 16384},
        {"PowerShotA5", "Canon PowerShot A5", family::uncompressed_canon, 776, 960, 0x1e4e1e4e, 4, 1.111, 0.978, 16384},
        {"PowerShotA50", "Canon PowerShot A50", family::uncompressed_canon, 968, 1290, 0x1b4e4b1e, 4, 1.316, 0.776, 16384},
        {"PowerShotPro70", "Canon PowerShot Pro70", family::uncompressed_canon, 1024, 1552, 0x1e4b4e1b, 4, 1.592, 1.261, 16384},
        {"PowerShotPro90", "Canon PowerShot Pro90 IS", family::compressed_canon, 1416, 1896, 0xb4b4b4b4, 4, 1.592, 1.261, 16384},
        {"PowerShotG1", "Canon PowerShot G1", family::compressed_canon, 1550, 2088, 0xb4b4b4b4, 4, 1.469, 1.327, 16384},
        {"PowerShotS30", "Canon PowerShot S30", family::compressed_canon, 1550, 2088, 0x94949494, 3, 1.785, 1.266, 16384},
        {"PowerShotG2", "Canon PowerShot G2", family::compressed_canon, 1720, 2312, 0x94949494, 3, 1.758, 1.369, 16384},
        {"PowerShotS40", "Canon PowerShot S40", family::compressed_canon, 1720, 2312, 0x94949494, 3, 1.758, 1.369, 16384},
        {"EOSD30", "Canon EOS D30", family::compressed_canon, 1448, 2176, 0x94949494, 3, 1.592, 1.261, 16384},
        {"EOSD60", "Canon EOS D60", family::compressed_canon, 2056, 3088, 0x94949494, 3, 2.242, 1.245, 16000},
        {"NikonD1", "NIKON D1 ", family::nikon_uncompressed, 1324, 2012, 0x16161616, 3, 0.838, 1.095, 16384},
        {"NikonD1H", "NIKON D1H", family::nikon_compressed, 1324, 2012, 0x16161616, 3, 1.347, 3.279, 16384},
        {"NikonD1X", "NIKON D1X", family::nikon_uncompressed, 1324, 4024, 0x16161616, 3, 1.91, 1.22, 16384},
    };
    return cameras;
}

// GoogleTest finds this by argument-dependent lookup and prints the short name for a parameter.
void PrintTo(const acceptance_camera& camera, std::ostream* out) { *out << camera.name; }

const compressed_canon_camera& compressed_canon_layout(const acceptance_camera& camera) {
    // Wrapping the layout's model in std::string makes this a comparison of the text and not of
    // pointers.
    for (const compressed_canon_camera* layout : compressed_canon_cameras)
        if (std::string(layout->model) == camera.model) return *layout;
    throw std::invalid_argument(camera.model);
}

const uncompressed_canon_camera& uncompressed_canon_layout(const acceptance_camera& camera) {
    for (const uncompressed_canon_camera* layout : uncompressed_canon_cameras)
        if (std::string(layout->model) == camera.model) return *layout;
    throw std::invalid_argument(camera.model);
}

const acceptance_camera& acceptance_camera_named(const std::string& name) {
    for (const auto& camera : acceptance_cameras())
        if (name == camera.name) return camera;
    throw std::invalid_argument(name);
}

// The options do not reach every family: the uncompressed Nikon writer takes only the byte order,
// and the compressed one takes none of them.
camera_scene_file make_camera_scene_file(const acceptance_camera& camera, const scene_options& options) {
    switch (camera.family) {
    case family::uncompressed_canon: return uncompressed_canon_file(camera, options);
    case family::compressed_canon: return compressed_canon_file(camera, options);
    case family::nikon_uncompressed: return nikon_uncompressed_file(camera, nikon_test_sample, options.big_endian);
    case family::nikon_compressed: return nikon_compressed_file(camera);
    }
    throw std::invalid_argument(camera.name);
}

camera_scene_file nikon_d1_scene_file(const std::function<int(int row, int col)>& sample) {
    return nikon_uncompressed_file(acceptance_camera_named("NikonD1"), sample, false);
}

const std::vector<std::string>& nikon_d1_unit_multipliers() {
    // These are 1 / 0.838 and 1 / 1.095, the reciprocals of the NikonD1 multipliers in the table,
    // so the products come to 1 up to rounding. A change to that row needs a change here.
    static const std::vector<std::string> options = {"-r", "1.1933174224343677", "-l", "0.9132420091324202"};
    return options;
}

int mosaic_colour(std::uint32_t pattern, int row, int col) {
    // Each colour takes two bits of the pattern, which repeats every 8 rows and 2 columns. With
    // 0x94949494, row 0 gives 0, 1 and row 1 gives 1, 2; row 9 reads the same bits as row 1.
    return static_cast<int>((pattern >> (2 * (((row * 2) & 14) | (col & 1)))) & 3);
}

// Four filter colours and three outputs have no single inverse, so each choice of three colours is
// inverted on its own and the four inverses are added up, not averaged. Each colour therefore
// contributes to three of them.
colour_matrix cmyg_reference(const std::array<double, 3>& multipliers) {
    colour_matrix sum{};
    for (int left_out = 0; left_out < 4; ++left_out) {
        int colours[3];
        for (int colour = 0, k = 0; colour < 4; ++colour)
            if (colour != left_out) colours[k++] = colour;
        // The left half holds the responses of the three chosen colours and the right half the
        // identity. Once the left half is reduced to the identity, the right half is the inverse.
        double work[3][6] = {};
        for (int k = 0; k < 3; ++k) {
            for (int o = 0; o < 3; ++o) work[k][o] = filter_response[colours[k]][o];
            work[k][3 + k] = 1;
        }
        // Gauss-Jordan without row exchanges.
        for (int j = 0; j < 3; ++j) {
            // Copied first because the division below overwrites work[j][j] itself. It must not be
            // zero, since no other row is tried in its place.
            const double pivot = work[j][j];
            for (double& element : work[j]) element /= pivot;
            for (int m = 0; m < 3; ++m) {
                if (m == j) continue;
                const double factor = work[m][j];
                for (int e = 0; e < 6; ++e) work[m][e] -= work[j][e] * factor;
            }
        }
        // Inverse column k belongs to the filter colours[k], not to k: with colour 1 left out,
        // columns 0, 1 and 2 are added to 0, 2 and 3.
        for (int o = 0; o < 3; ++o)
            for (int k = 0; k < 3; ++k) sum[o][colours[k]] += work[o][3 + k];
    }
    for (int o = 0; o < 3; ++o)
        for (double& element : sum[o]) element *= multipliers[o];
    return sum;
}

colour_setup colour_setup_for(const acceptance_camera& camera, double red_scaling, double blue_scaling) {
    colour_setup setup;
    setup.colours = camera.colours;
    setup.multipliers = {camera.red_mul * red_scaling, 1.0, camera.blue_mul * blue_scaling};
    setup.clip_max = camera.clip_max;
    // The multipliers are already folded into the matrix here, so convert_pixel does not apply
    // them again for four colours. It reads the matrix only when the setup does not have three.
    if (camera.colours == 4) setup.matrix = cmyg_reference(setup.multipliers);
    return setup;
}

reference_rgb convert_pixel(const colour_setup& setup, const std::array<std::uint16_t, 4>& pixel) {
    double rgb[3];
    for (int o = 0; o < 3; ++o) {
        if (setup.colours == 3) {
            // Three-colour channels are capped only from above: with the EOSD60 row, red 8000 *
            // 2.242 = 17936 becomes 16000.
            const double scaled = pixel[o] * setup.multipliers[o];
            rgb[o] = scaled > setup.clip_max ? setup.clip_max : scaled;
        } else {
            const auto& m = setup.matrix[o];
            const double sum = pixel[0] * m[0] + pixel[1] * m[1] + pixel[2] * m[2] + pixel[3] * m[3];
            // Matrix terms can be negative, so the sum is raised to 0, but clip_max is not applied
            // on this path.
            rgb[o] = sum < 0 ? 0 : sum;
        }
    }
    // The fourth value is the sum of the squares of the three channels after limiting.
    return {rgb[0], rgb[1], rgb[2], rgb[0] * rgb[0] + rgb[1] * rgb[1] + rgb[2] * rgb[2]};
}

std::uint16_t deep_sample(double channel, double brightness) {
    const double value = channel * brightness;
    // Written as a negation so that a NaN also gives 0.
    if (!(value > 0)) return 0;
    // The limit is applied before the cast because converting a double beyond the 16-bit range is
    // undefined. Fractions are cut off, so 100.9 gives 100.
    return static_cast<std::uint16_t>(value >= 65535 ? 65535 : value);
}

}  // namespace rawvane::testing
