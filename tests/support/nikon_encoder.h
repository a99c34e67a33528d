// Test-side writer of Nikon D1, D1H and D1X files, built from the file format:
// a TIFF file whose raw sub-IFD names the data form and where the data start,
// a predictor and tone-curve block at a fixed offset, and the data stream
// (coded differences, or plain 12-bit samples).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rawvane::testing {

constexpr int nikon_rows = 1324;
// Samples per row in the file: the image width, plus 4 on the D1X ("NIKON D1X").
int nikon_row_samples(const std::string& model);

// Where the writer puts the raw sub-IFD; the loader finds it through tag 330.
constexpr std::uint32_t nikon_sub_ifd_offset = 512;
constexpr std::uint16_t nikon_compressed_selector = 34713;
constexpr std::uint16_t nikon_uncompressed_selector = 1;
// Fixed place of the four start predictors, the curve length and the curve.
constexpr std::size_t nikon_predictor_block = 3488;

// What the sensor delivered, `columns` samples per row (the D1X's extra
// samples included). For the compressed form each value is the running
// predictor after its sample, that is the curve index it selects; values
// outside the curve are allowed, for the clamp. For the uncompressed form each
// value is a 12-bit sample.
struct nikon_scene {
    nikon_scene(int rows, int columns);

    std::int32_t& at(int row, int col) { return values[index(row, col)]; }
    std::int32_t at(int row, int col) const { return values[index(row, col)]; }

    int rows;
    int columns;
    std::vector<std::int32_t> values;

private:
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(col);
    }
};

// A known scene of values 0 to `limit` - 1 (at most 4096, so that every step
// fits the compressed form): a gradient with steps of every bit length, from
// none to 12 bits, in both directions.
nikon_scene nikon_test_scene(int rows, int columns, std::int32_t limit = 4096);

// An increasing tone curve of 4096 entries below 4096 that is not the identity,
// so that a decoder storing the index instead of the entry shows.
std::vector<std::uint16_t> nikon_test_curve();

// The compressed stream: each sample's difference from its predictor (for
// columns 0 and 1 the value the previous row of the same parity left there,
// seeded by `start_pred`; otherwise the sample two columns to the left),
// written as the canonical code of the difference's bit length followed by
// the difference bits. Throws std::invalid_argument for a step beyond 4095.
std::vector<std::uint8_t> nikon_compressed_stream(const nikon_scene& scene,
                                                  const std::array<std::uint16_t, 4>& start_pred);

// The uncompressed stream: 12-bit samples, most significant bit first, with no
// padding between rows. Throws std::invalid_argument for a value beyond 12 bits.
std::vector<std::uint8_t> nikon_uncompressed_stream(const nikon_scene& scene);

struct nikon_layout {
    std::string model = "NIKON D1 ";
    bool big_endian = false;
    // The value of tag 330 in the first IFD; none leaves the tag out, so that
    // a reader keeps whatever sub-IFD offset it had before.
    std::optional<std::uint32_t> sub_ifd_tag = nikon_sub_ifd_offset;
    // The compressed form's predictor and curve block is written only with the compressed selector.
    std::uint16_t selector = nikon_compressed_selector;
    std::array<std::uint16_t, 4> start_pred = {};
    std::vector<std::uint16_t> curve;
    // The length stored before the curve, when it should differ from curve.size().
    std::optional<std::uint16_t> curve_length;
    // Where the stream starts; by default after the curve block (compressed
    // selector) or at offset 4096.
    std::optional<std::uint32_t> data_offset;
    std::vector<std::uint8_t> stream;
};

// The whole file; it ends with the last byte written, curve or stream.
std::vector<std::uint8_t> write_nikon_file(const nikon_layout& layout);

// A file holding `scene` in the chosen form; a compressed file's start
// predictors are the scene's first values.
std::vector<std::uint8_t> make_nikon_file(const std::string& model, bool big_endian, bool compressed,
                                          const nikon_scene& scene, const std::vector<std::uint16_t>& curve);

}  // namespace rawvane::testing
