// Pictures for the output writers, and ways to see what the writers made of them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/conversion.h"

namespace rawvane::testing {

// The conversion's `image`, (width + 8) x (height + 8) pixels, for a
// three-colour camera whose conversion hands channel values through unchanged
// (multipliers 1, clip far out of reach), while the picture lives. The 4-pixel
// border holds full-scale values that no writer may show.
class writer_picture {
public:
    writer_picture(conversion& job, int width, int height);
    ~writer_picture();
    writer_picture(const writer_picture&) = delete;
    writer_picture& operator=(const writer_picture&) = delete;

    // Picture coordinates: (0, 0) is image pixel (4, 4).
    void set(int x, int y, std::uint16_t r, std::uint16_t g, std::uint16_t b);
    void fill(std::uint16_t r, std::uint16_t g, std::uint16_t b);

private:
    conversion& job_;
    std::unique_ptr<pixel[]> buffer_;
};

// Everything `writer` writes for the conversion's image, through a temporary file.
std::vector<std::uint8_t> write_to_memory(const conversion& job,
                                          const std::function<status(const conversion&, std::FILE*)>& writer);

struct command_result {
    int status = -1;
    std::string out;
};

// Runs `command` through the shell and collects its standard output.
command_result run_command(const std::string& command);

// 16-bit red, green, blue samples, row by row from the top.
struct decoded_picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> samples;

    std::array<std::uint16_t, 3> at(int x, int y) const;
};

// Reads a 3-channel 16-bit raw RGB Photoshop file as the format lays it out;
// nothing when a header field says otherwise or the size does not match.
std::optional<decoded_picture> read_psd(const std::vector<std::uint8_t>& file);

// Decodes a PNG with netpbm's pngtopam; nothing when it refuses the file or
// the file is not 16-bit RGB.
std::optional<decoded_picture> read_png(const std::vector<std::uint8_t>& file);

}  // namespace rawvane::testing
