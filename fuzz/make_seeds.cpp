// Writes the fuzz seed corpus, small files of every camera and raw data form:
// under identify/, each camera's file with two rows of raw data; under
// convert/, the option bytes the conversion target reads and then the file
// with as many rows as that target loads, each camera with every switch.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_limits.h"
#include "support/camera_files.h"

namespace {

bool write_seed(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    const std::filesystem::path identify = std::filesystem::path(argv[1]) / "identify";
    const std::filesystem::path convert = std::filesystem::path(argv[1]) / "convert";
    std::filesystem::create_directories(identify);
    std::filesystem::create_directories(convert);
    int index = 0;
    for (const auto& name : rawvane::testing::camera_file_names()) {
        const auto file = rawvane::testing::short_camera_file(name, 2);
        if (!write_seed(identify / name, file.bytes)) return 1;
        const auto loaded = rawvane::testing::short_camera_file(name, rawvane::fuzz_rows_loaded(file.width));
        // A mutation seldom lands on the option bytes of a long input, so
        // every camera starts with every switch: each writer, -bw, no
        // thermal compensation, no interpolation, the baseline loops, the
        // tree walk, the exact gamma term; gamma, brightness, scalings and
        // low light spread over their tables from camera to camera.
        const std::uint8_t switches[] = {0, 1, 2, 4, 8 | 16, 32 | 1, 64 | 2, 128, 128 | 32 | 4};
        for (int variant = 0; variant < static_cast<int>(std::size(switches)); ++variant) {
            // The first variant keeps the default settings.
            const int spread = variant == 0 ? 0 : variant * 0x37 + index * 0x11;
            const std::uint8_t choice[] = {switches[variant], static_cast<std::uint8_t>(spread % 256),
                                           static_cast<std::uint8_t>(spread / 4 % 64)};
            std::vector<std::uint8_t> seed = loaded.bytes;
            seed.insert(seed.begin(), std::begin(choice), std::end(choice));
            if (!write_seed(convert / (name + "-" + std::to_string(variant)), seed)) return 1;
        }
        ++index;
    }
    return 0;
}
