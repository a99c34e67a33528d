// The two records of a run: what holds for every file (the options, the speed
// settings, and what one file leaves to the next), and the conversion of one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/decoding_counts.h"
#include "common/input_file.h"
#include "common/state.h"
#include "common/status.h"
#include "common/stored_rows.h"

namespace rawvane {

// How fast a run may go, read from the environment once at its start. No
// setting changes a byte of any output.
struct speed_settings {
    // RAWVANE_THREADS when it is a whole number from 1 up, otherwise the
    // number of hardware threads. 1 means a plain single-threaded run.
    int threads = 1;
    // The processor has AVX2 and RAWVANE_SIMD is not 0.
    bool wide_vectors = false;
    // RAWVANE_HUFFMAN_TABLES is not 0: codes are looked up in tables, not walked bit by bit.
    bool huffman_tables = true;
    // RAWVANE_FAST_GAMMA is not 0: the PPM writer's gamma term is approximated
    // wherever that provably gives the same bytes, not worked out by the power function.
    bool fast_gamma = true;

    static speed_settings from_environment();
};

// Whether this processor runs the AVX2 builds of the vector loops.
bool processor_has_avx2();

// What a file leaves to the files after it. A file's model field is overwritten
// only as far as its own model is read, so the tail of an earlier model can show
// in a later one; the sensor size and the sub-IFD offset are kept until a file
// names new ones; the byte order is kept by a file too short to name one; and
// the decoder trees are kept until a file builds others.
struct carried_over {
    char model[model_size] = {};
    std::uint16_t byte_order = 0;
    std::int32_t sensor_width = 0;
    std::int32_t sensor_height = 0;
    std::int32_t sub_ifd_offset = 0;
    decoder_tables trees;
};

// The conversion of one file: its input, the description of its camera, its
// pixels. Nothing in it is shared with another conversion.
class conversion {
public:
    conversion(const conversion_options& options, const speed_settings& speed, const carried_over& earlier = {});
    ~conversion();
    conversion(const conversion&) = delete;
    conversion& operator=(const conversion&) = delete;

    // What this file leaves to the next one.
    carried_over carried() const;
    // Takes back what an earlier file left, in place of what this one has set.
    void take_back(const carried_over& earlier);

    // Allocates `image`, height x width pixels, all zero.
    status allocate_image();
    void release_image();
    std::size_t pixel_count() const {
        return static_cast<std::size_t>(camera.height) * static_cast<std::size_t>(camera.width);
    }
    // The pixels of image row `row`.
    pixel* row(int image_row) const {
        return image + static_cast<std::size_t>(image_row) * static_cast<std::size_t>(camera.width);
    }

    const conversion_options& options;
    const speed_settings& speed;
    input_stream input;
    camera_info camera;
    pixel* image = nullptr;
    // The work that follows loading, for a loader that can hand it each band of
    // rows as it stores them (`store_rows_in_bands`); none: done afterwards.
    band_follow_up* follow_up = nullptr;
    // The 24-bit writer's white level, when it was measured while interpolation
    // finished the rows; the writer measures it itself otherwise.
    std::optional<std::int32_t> white_level;
    // What the loader's fast paths did.
    decoding_counts decoding;
    // Where the file's progress lines and messages go: standard error, or the
    // buffer of a batch, which passes them on in argument order.
    std::FILE* messages = stderr;
    // How the loaded rows were stored, and what followed each band.
    storing_counts storing;

private:
    // Set when `image` is the conversion's own buffer, of this many pixels.
    bool owns_image_ = false;
    std::size_t image_pixels_ = 0;
};

}  // namespace rawvane
