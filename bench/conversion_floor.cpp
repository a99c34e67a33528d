// The least a conversion of one file can cost, for comparison with the real
// one: read the whole input, fill one pixel buffer and copy it into a second,
// write an output file of the real output's size row by row, and, for the
// 24-bit format, the square root and power per pixel that its white level and
// gamma curve need bit for bit.
//
// usage: conversion_floor input height width ppm|psd|png output output_bytes
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> read_input(const char* path) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::perror(path);
        std::exit(1);
    }
    std::fseek(in, 0, SEEK_END);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::exit(1);
    std::fclose(in);
    return bytes;
}

// A magnitude-squared per picture pixel from the buffer, as the conversion to RGB would give.
double magnitude_sq(const std::uint16_t* pixel) {
    const double r = pixel[0], g = pixel[1], b = pixel[2];
    return r * r + g * g + b * b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s input height width ppm|psd|png output output_bytes\n", argv[0]);
        return 2;
    }
    const std::vector<unsigned char> input = read_input(argv[1]);
    const std::size_t height = std::strtoul(argv[2], nullptr, 10);
    const std::size_t width = std::strtoul(argv[3], nullptr, 10);
    const std::string format = argv[4];
    const std::size_t output_bytes = std::strtoul(argv[6], nullptr, 10);
    const std::size_t values = height * width * 4;

    auto* image = static_cast<std::uint16_t*>(std::calloc(values, sizeof(std::uint16_t)));
    auto* copy = static_cast<std::uint16_t*>(std::calloc(values, sizeof(std::uint16_t)));
    if (!image || !copy || input.empty()) return 1;
    // One sample per pixel, as a loader stores it.
    for (std::size_t i = 0; i < values; i += 4) image[i + (i >> 2 & 1)] = input[(i >> 2) % input.size()];
    std::memcpy(copy, image, values * sizeof(std::uint16_t));

    std::FILE* out = std::fopen(argv[5], "wb");
    if (!out) {
        std::perror(argv[5]);
        return 1;
    }
    const std::size_t picture_width = width - 8;
    const std::size_t row_bytes = picture_width * (format == "ppm" ? 3 : 6);
    std::vector<unsigned char> row(row_bytes);
    double checksum = 0;
    if (format == "ppm") {
        // The histogram pass takes a square root per pixel, the output pass a power.
        for (std::size_t y = 4; y < height - 4; ++y) {
            for (std::size_t x = 4; x < width - 4; ++x) checksum += std::sqrt(magnitude_sq(image + (y * width + x) * 4));
        }
    }
    std::size_t written = 0;
    for (std::size_t y = 4; written < output_bytes; ++y) {
        if (format == "ppm" && y < height - 4) {
            for (std::size_t x = 0; x < picture_width; ++x) {
                const double m = magnitude_sq(image + (y * width + x + 4) * 4);
                const double term = m == 0 ? 0 : std::pow(m / 262144.0, -0.1);
                row[3 * x] = static_cast<unsigned char>(std::fmin(255, term * 100));
            }
        }
        const std::size_t chunk = std::min(row_bytes, output_bytes - written);
        written += std::fwrite(row.data(), 1, chunk, out);
    }
    std::fclose(out);
    std::free(image);
    std::free(copy);
    return checksum < 0 ? 1 : 0;
}
