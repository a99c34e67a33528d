// Writes a file of the chart for each named camera (all of them when none is
// named) into a directory: NAME.crw for Canon cameras, NAME.nef for Nikon ones.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scene_files.h"

namespace {

using namespace rawvane::testing;

// The chart's white fills this much of the sensor's range: bright, and nothing clips.
constexpr double chart_exposure = 0.85;

bool write_chart(const std::filesystem::path& directory, const acceptance_camera& camera) {
    const bool nikon = camera.family == camera_family::nikon_uncompressed || camera.family == camera_family::nikon_compressed;
    const double aspect = camera.width / (camera.height * pixel_aspect(camera));
    const auto bytes = make_scene_file(camera, [&](double x, double y) { return chart(x, y, aspect); }, chart_exposure);
    std::ofstream out(directory / (std::string(camera.name) + (nikon ? ".nef" : ".crw")), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s directory [camera ...]\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::vector<const acceptance_camera*> cameras;
    try {
        for (int i = 2; i < argc; ++i) cameras.push_back(&acceptance_camera_named(argv[i]));
    } catch (const std::invalid_argument& unknown) {
        std::fprintf(stderr, "%s: no such camera\n", unknown.what());
        return 2;
    }
    if (cameras.empty())
        for (const auto& camera : acceptance_cameras()) cameras.push_back(&camera);
    for (const acceptance_camera* camera : cameras)
        if (!write_chart(argv[1], *camera)) return 1;
    return 0;
}
