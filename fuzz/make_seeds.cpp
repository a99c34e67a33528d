// Writes the fuzz seed corpus, small files of every camera and raw data form:
// under identify/, each camera's file with two rows of raw data; under
// convert/, the option bytes the conversion target reads and then the file
// with as many rows as that target loads, each camera with two choices of
// options between them covering the writers, -bw and edge values of gamma
// and brightness.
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
        // Plain options with each writer in turn; then -bw, or a 48-bit
        // writer, with the gamma and brightness tables walked through.
        const std::uint8_t choices[][3] = {
            {static_cast<std::uint8_t>(index % 3), 0, 0},
            {static_cast<std::uint8_t>(index % 2 == 0 ? 4 : 1 + index / 2 % 2),
             static_cast<std::uint8_t>(index * 0x11 % 256), static_cast<std::uint8_t>(index * 5 % 64)},
        };
        for (const auto& choice : choices) {
            std::vector<std::uint8_t> seed = loaded.bytes;
            seed.insert(seed.begin(), std::begin(choice), std::end(choice));
            if (!write_seed(convert / (name + "-" + std::to_string(seed[0]) + "-" + std::to_string(seed[1])), seed))
                return 1;
        }
        ++index;
    }
    return 0;
}
