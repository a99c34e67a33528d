/*
 * Finds a name in three camera tables in turn (uncompressed Canon, compressed Canon, Nikon) and
 * has the writer of the matching family generate the file. The public functions all end in the
 * same builder and differ in byte order, in the number of rows and in whether the result is kept.
 * A name that is in none of the tables throws std::invalid_argument.
 */
#include "support/camera_files.h"

#include <map>
#include <stdexcept>

#include "support/compressed_canon_files.h"
#include "support/nikon_encoder.h"
#include "support/uncompressed_canon_files.h"

namespace rawvane::testing {

namespace {

struct nikon_form {
    const char* name;
    const char* model;
    int width;
    bool compressed;
};

// The two forms of a model share its model string, so only `name` tells them apart and it must
// stay unique.
constexpr nikon_form nikon_forms[] = {
    {"NikonD1", "NIKON D1 ", 2012, true},           {"NikonD1H", "NIKON D1H", 2012, true},
    {"NikonD1X", "NIKON D1X", 4024, true},          {"NikonD1Uncompressed", "NIKON D1 ", 2012, false},
    {"NikonD1HUncompressed", "NIKON D1H", 2012, false}, {"NikonD1XUncompressed", "NIKON D1X", 4024, false},
};

// The Canon files are little-endian and only the D1X's are big-endian, unless
// `other_byte_order` says the opposite. Raw data for `rows` image rows, or for
// the camera's whole image when `rows` is 0.
camera_file build(const std::string& name, bool other_byte_order, int rows) {
    for (const auto* camera : uncompressed_canon_cameras) {
        if (name == camera->name) {
            uncompressed_canon_camera shorter = *camera;
            if (rows > 0) shorter.height = rows;
            // Only the bytes come from the shortened copy; the reported height stays the full
            // camera's.
            return {name, camera->height, camera->width, make_uncompressed_canon_file(shorter, 40, other_byte_order)};
        }
    }
    int table_set = 0;
    for (const auto* camera : compressed_canon_cameras) {
        if (name == camera->name) {
            const compressed_canon_camera shorter = rows > 0 ? with_height(*camera, rows) : *camera;
            return {name, camera->height, camera->width,
                    make_compressed_canon_file(shorter, compressed_scene(shorter, 40), table_set, other_byte_order)};
        }
        // The table set follows from the position in the list (0, 1, 2, 0, ...), so reordering the
        // cameras changes which codes their files use.
        table_set = (table_set + 1) % 3;
    }
    for (const auto& form : nikon_forms) {
        if (name == form.name) {
            auto scene = nikon_test_scene(rows > 0 ? rows : nikon_rows, nikon_row_samples(form.model));
            // Width 4024 gives true in the usual order and true != true, so little-endian, in the
            // other one; width 2012 gives the reverse.
            const bool big_endian = (form.width == 4024) != other_byte_order;
            return {name, nikon_rows, form.width,
                    make_nikon_file(form.model, big_endian, form.compressed, scene, nikon_test_curve())};
        }
    }
    throw std::invalid_argument("no generated file called " + name);
}

}  // namespace

std::vector<std::string> camera_file_names() {
    std::vector<std::string> names;
    for (const auto* camera : uncompressed_canon_cameras) names.push_back(camera->name);
    for (const auto* camera : compressed_canon_cameras) names.push_back(camera->name);
    for (const auto& form : nikon_forms) names.push_back(form.name);
    return names;
}

const camera_file& generated_camera_file(const std::string& name) {
    static std::map<std::string, camera_file> built;
    auto found = built.find(name);
    // A build that throws adds no entry. References handed out earlier stay valid, because
    // inserting into a std::map does not move its elements.
    if (found == built.end()) found = built.emplace(name, build(name, false, 0)).first;
    return found->second;
}

std::vector<std::uint8_t> camera_file_in_other_byte_order(const std::string& name) {
    return build(name, true, 0).bytes;
}

camera_file short_camera_file(const std::string& name, int rows) { return build(name, false, rows); }

}  // namespace rawvane::testing
