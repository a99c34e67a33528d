// Writes one of the generated camera files by name, whole or cut short, for
// scripts that need real camera files under names of their own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/camera_files.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s NAME OUTPUT [BYTES]\nnames:", argv[0]);
        for (const auto& name : rawvane::testing::camera_file_names()) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const auto& bytes = rawvane::testing::generated_camera_file(argv[1]).bytes;
    std::size_t length = bytes.size();
    if (argc == 4) length = std::min<std::size_t>(length, std::strtoull(argv[3], nullptr, 10));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
    return out ? 0 : 1;
}
