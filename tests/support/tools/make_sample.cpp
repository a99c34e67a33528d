// Writes the bundled sample: a PowerShot 600 file of a colour-wheel scene,
// made by the project's own test-side encoder and CIFF writer.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "support/acceptance_cameras.h"
#include "support/ciff_writer.h"
#include "support/uncompressed_canon_files.h"

namespace {

using namespace rawvane::testing;

// The level of the masked columns, and the floor under the image samples.
constexpr std::uint16_t sensor_black = 32;

// Hue around the centre, saturation growing outwards, a soft fall-off at the edge.
void scene_rgb(double y, double x, double rgb[3]) {
    const double pi = 3.14159265358979323846;
    double dx = x - 0.5, dy = y - 0.5;
    // Reaches 1 at about 0.45 of the frame from the centre; the corners, at about 1.56, get
    // roughly a tenth of the light.
    double radius = std::sqrt(dx * dx + dy * dy) * 2.2;
    double hue = std::atan2(dy, dx) / (2 * pi) + 0.5;
    double saturation = radius < 1 ? radius : 1;
    double light = radius < 1 ? 1.0 : std::exp(-(radius - 1) * 4);
    for (int k = 0; k < 3; ++k) {
        double phase = hue * 6 - k * 2;
        // Adding 6 keeps fmod's argument positive, since phase can fall to -4. Straight right of
        // the centre hue is 0.5, the phases are 3, 1 and -1, and the clamped results 0, 1 and 1
        // make cyan.
        double wheel = std::fabs(std::fmod(phase + 6, 6) - 3) - 1;  // triangle wave, 0..1 after clamping
        wheel = wheel < 0 ? 0 : (wheel > 1 ? 1 : wheel);
        // At the centre saturation is 0, so the three channels are equal and the hue does not
        // matter.
        rgb[k] = light * (1 - saturation + saturation * wheel);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.crw\n", argv[0]);
        return 2;
    }
    const auto& camera = powershot_600;
    sensor_array sensor(camera.height, camera.samples_per_row);
    for (int r = 0; r < camera.height; ++r) {
        for (int c = 0; c < camera.samples_per_row; ++c) {
            std::uint16_t value = sensor_black;
            if (c < camera.width) {
                double rgb[3];
                scene_rgb(static_cast<double>(r) / camera.height, static_cast<double>(c) / camera.width, rgb);
                const double* weights = filter_response[mosaic_colour(camera.cfa_pattern, r, c)];
                // The result fits in 10 bits while the weighted sum stays below about 2.06; a sum
                // of 2 gives 32 + 960 = 992.
                value += static_cast<std::uint16_t>(480 * (weights[0] * rgb[0] + weights[1] * rgb[1] +
                                                           weights[2] * rgb[2]));
            }
            sensor.at(r, c) = value;
        }
    }
    auto file = canon_file(camera.model, pack_sensor(camera, sensor), {});
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A failed open also leaves the stream false, so it ends in exit status 1 too.
    return out ? 0 : 1;
}
