// The seven Canon cameras that store their sensor as a compressed stream,
// described by where the image lies on their sensor, and the files they write:
// raw data at the start of the heap (file offset 26), the stream at offset
// 540 (PowerShot) or behind the low-bit area (EOS, 12-bit samples).
#pragma once

#include <cstdint>
#include <vector>

#include "support/canon_stream_encoder.h"
#include "support/sensor_array.h"

namespace rawvane::testing {

struct compressed_canon_camera {
    const char* name;   // short name for test case names
    const char* model;  // the full model string the file stores
    int height;
    int width;
    std::uint32_t cfa_pattern;
    int sensor_width;
    int top;     // sensor rows above the image
    int left;    // sensor columns left of the image
    int bottom;  // sensor rows below the image that the stream still holds
    // 12-bit samples whose low 2 bits lie apart from the stream; then only the
    // columns beside image rows are masked and the margin rows are ignored.
    bool low_bits;

    int sensor_height() const { return top + height + bottom; }
    // Where a sample of the sensor lands.
    enum class place { image, masked, ignored };
    place classify(int sensor_row, int sensor_col) const;
};

inline constexpr compressed_canon_camera powershot_pro90{
    "PowerShotPro90", "Canon PowerShot Pro90 IS", 1416, 1896, 0xb4b4b4b4, 1944, 0, 0, 0, false};
inline constexpr compressed_canon_camera powershot_g1{
    "PowerShotG1", "Canon PowerShot G1", 1550, 2088, 0xb4b4b4b4, 2144, 8, 4, 2, false};
inline constexpr compressed_canon_camera powershot_s30{
    "PowerShotS30", "Canon PowerShot S30", 1550, 2088, 0x94949494, 2144, 8, 4, 2, false};
inline constexpr compressed_canon_camera powershot_g2{
    "PowerShotG2", "Canon PowerShot G2", 1720, 2312, 0x94949494, 2376, 6, 12, 2, false};
inline constexpr compressed_canon_camera powershot_s40{
    "PowerShotS40", "Canon PowerShot S40", 1720, 2312, 0x94949494, 2376, 6, 12, 2, false};
inline constexpr compressed_canon_camera eos_d30{
    "EOSD30", "Canon EOS D30", 1448, 2176, 0x94949494, 2224, 6, 48, 2, true};
inline constexpr compressed_canon_camera eos_d60{
    "EOSD60", "Canon EOS D60", 2056, 3088, 0x94949494, 3152, 12, 64, 0, true};

inline constexpr const compressed_canon_camera* compressed_canon_cameras[] = {
    &powershot_pro90, &powershot_g1, &powershot_s30, &powershot_g2, &powershot_s40, &eos_d30, &eos_d60};

// The same sensor with fewer image rows, for quick tests; `bottom` keeps the
// stream in whole decoding calls.
compressed_canon_camera with_height(const compressed_canon_camera& camera, int height);

// Samples as the file holds them: what the stream carries (10 bits, or the
// high 10 bits of a 12-bit sample) and, for 12-bit cameras, the low 2 bits.
struct compressed_sensor {
    sensor_array stream;
    sensor_array low;
};

// A known scene over the image, `masked` (on the camera's own 10- or 12-bit
// scale) at every masked position and another value at ignored ones.
compressed_sensor compressed_scene(const compressed_canon_camera& camera, std::uint16_t masked);

// The sample value (10 or 12 bits) that the loader reads at a sensor position.
int sample_value(const compressed_canon_camera& camera, const compressed_sensor& sensor, int row, int col);
// Stores a 10- or 12-bit sample value at a sensor position, its low 2 bits
// apart where the camera keeps them apart.
void set_sample_value(const compressed_canon_camera& camera, compressed_sensor& sensor, int row, int col, int value);

// The heap data the camera writes at file offset 26.
std::vector<std::uint8_t> compressed_raw(const compressed_canon_camera& camera, const compressed_sensor& sensor,
                                         const canon_stream_options& options);

// A whole CIFF file: the raw data, the model, the sensor size and the decoder table.
std::vector<std::uint8_t> make_compressed_canon_file(const compressed_canon_camera& camera,
                                                     const compressed_sensor& sensor, int table_set,
                                                     bool big_endian = false);

}  // namespace rawvane::testing
