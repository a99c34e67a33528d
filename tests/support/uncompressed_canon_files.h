// The four Canon cameras that store their sensor uncompressed, described as
// their files lay the data out, and the packing of a sensor array into their
// raw data.
#pragma once

#include <cstdint>
#include <vector>

#include "support/sensor_array.h"

namespace rawvane::testing {

enum class uncompressed_layout { packed10, ps600 };

struct uncompressed_canon_camera {
    const char* name;   // short name for test case names
    const char* model;  // the full model string the file stores
    int height;
    int width;
    std::uint32_t cfa_pattern;
    int samples_per_row;  // image columns, then masked columns
    uncompressed_layout layout;

    std::size_t bytes_per_row() const { return static_cast<std::size_t>(samples_per_row) / 8 * 10; }
    std::size_t raw_size() const { return bytes_per_row() * static_cast<std::size_t>(height); }
};

inline constexpr uncompressed_canon_camera powershot_600{
    "PowerShot600", "Canon PowerShot 600", 613, 854, 0xe1e4e1e4, 896, uncompressed_layout::ps600};
inline constexpr uncompressed_canon_camera powershot_a5{
    "PowerShotA5", "Canon PowerShot A5", 776, 960, 0x1e4e1e4e, 992, uncompressed_layout::packed10};
inline constexpr uncompressed_canon_camera powershot_a50{
    "PowerShotA50", "Canon PowerShot A50", 968, 1290, 0x1b4e4b1e, 1320, uncompressed_layout::packed10};
inline constexpr uncompressed_canon_camera powershot_pro70{
    "PowerShotPro70", "Canon PowerShot Pro70", 1024, 1552, 0x1e4b4e1b, 1552, uncompressed_layout::packed10};

// The camera's whole sensor filled with `test_scene`, `masked` in the masked columns.
sensor_array camera_scene(const uncompressed_canon_camera& camera, std::uint16_t masked);

// Sensor rows in the order the file stores them.
std::vector<int> rows_in_file_order(const uncompressed_canon_camera& camera);

// The raw data as the camera writes it at the start of the file's heap.
std::vector<std::uint8_t> pack_sensor(const uncompressed_canon_camera& camera, const sensor_array& sensor);

// A whole CIFF file of the camera whose heap starts with `sensor`'s raw data.
std::vector<std::uint8_t> make_uncompressed_canon_file(const uncompressed_canon_camera& camera,
                                                       const sensor_array& sensor, bool big_endian = false);
// The same holding `camera_scene(camera, masked)`.
std::vector<std::uint8_t> make_uncompressed_canon_file(const uncompressed_canon_camera& camera,
                                                       std::uint16_t masked, bool big_endian = false);

// The four cameras, for tests that cover them all.
inline constexpr const uncompressed_canon_camera* uncompressed_canon_cameras[] = {
    &powershot_600, &powershot_a5, &powershot_a50, &powershot_pro70};

}  // namespace rawvane::testing
