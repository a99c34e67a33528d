/*
 * Turns a camera description and a sensor array into the raw data or the whole file of that
 * camera. The camera's layout picks the packing, and pack_sensor's result goes to canon_file with
 * the model string; the overload taking a masked value first builds its sensor from camera_scene.
 */
#include "support/uncompressed_canon_files.h"

#include "support/ciff_writer.h"
#include "support/packed10_encoder.h"
#include "support/ps600_encoder.h"

namespace rawvane::testing {

sensor_array camera_scene(const uncompressed_canon_camera& camera, std::uint16_t masked) {
    return test_scene(camera.height, camera.samples_per_row, camera.width, masked);
}

std::vector<int> rows_in_file_order(const uncompressed_canon_camera& camera) {
    std::vector<int> rows;
    if (camera.layout == uncompressed_layout::packed10) {
        for (int r = 0; r < camera.height; ++r) rows.push_back(r);
        return rows;
    }
    // This has to match the record order of pack_ps600_rows. With 613 rows, the 307 even ones come
    // first, so record 307 holds row 1.
    for (int r = 0; r < camera.height; r += 2) rows.push_back(r);
    for (int r = 1; r < camera.height; r += 2) rows.push_back(r);
    return rows;
}

std::vector<std::uint8_t> pack_sensor(const uncompressed_canon_camera& camera, const sensor_array& sensor) {
    return camera.layout == uncompressed_layout::packed10 ? pack_packed10_rows(sensor) : pack_ps600_rows(sensor);
}

std::vector<std::uint8_t> make_uncompressed_canon_file(const uncompressed_canon_camera& camera,
                                                       const sensor_array& sensor, bool big_endian) {
    // Options other than the byte order keep their defaults.
    canon_file_options options;
    options.big_endian = big_endian;
    return canon_file(camera.model, pack_sensor(camera, sensor), options);
}

std::vector<std::uint8_t> make_uncompressed_canon_file(const uncompressed_canon_camera& camera,
                                                       std::uint16_t masked, bool big_endian) {
    return make_uncompressed_canon_file(camera, camera_scene(camera, masked), big_endian);
}

}  // namespace rawvane::testing
