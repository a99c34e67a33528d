// Writes the files bench/run.sh converts, one per camera and raw data form,
// and a manifest with one line per file: name, file name, height, width.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/camera_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    std::ofstream manifest(directory / "manifest");
    for (const auto& name : rawvane::testing::camera_file_names()) {
        const auto& file = rawvane::testing::generated_camera_file(name);
        const std::string file_name = name + (name.starts_with("Nikon") ? ".raw" : ".crw");
        std::ofstream out(directory / file_name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        manifest << name << ' ' << file_name << ' ' << file.height << ' ' << file.width << '\n';
        if (!out) return 1;
    }
    return manifest ? 0 : 1;
}
