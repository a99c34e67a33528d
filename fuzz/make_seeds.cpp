// Writes the fuzz seed corpus: one generated file per camera and raw data form.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/camera_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    for (const auto& name : rawvane::testing::camera_file_names()) {
        const auto& file = rawvane::testing::generated_camera_file(name);
        std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) return 1;
    }
    return 0;
}
