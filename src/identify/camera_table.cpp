/*
 * Holds the fixed table of known cameras and answers from it by linear scan: which row carries a
 * given model string, and how many pixels the largest picture has. Identification copies the row
 * found into the conversion's camera, or refuses the file when the row has no loader.
 */
#include "identify/camera_table.h"

#include <algorithm>

#include "decode/loaders.h"

namespace rawvane {

namespace {

// A row that names one of these three keeps the value set before the row is applied.
constexpr double red = default_red_mul;
constexpr double blue = default_blue_mul;
constexpr std::int32_t clip = default_clip_max;

// The Nikon streams carry no stuffed byte after 0xFF; the Canon ones do.
constexpr camera_row rows[] = {
    {"Canon PowerShot 600", 613, 854, 0xe1e4e1e4, 4, ps600_read_crw, 1.667, 1.667, clip, 1},
    {"Canon PowerShot A5", 776, 960, 0x1e4e1e4e, 4, a5_read_crw, 1.111, 0.978, clip, 1},
    {"Canon PowerShot A50", 968, 1290, 0x1b4e4b1e, 4, a50_read_crw, 1.316, 0.776, clip, 1},
    {"Canon PowerShot Pro70", 1024, 1552, 0x1e4b4e1b, 4, pro70_read_crw, red, blue, clip, 1},
    {"Canon PowerShot Pro90 IS", 1416, 1896, 0xb4b4b4b4, 4, pro90_read_crw, red, blue, clip, 1},
    {"Canon PowerShot G1", 1550, 2088, 0xb4b4b4b4, 4, g1_read_crw, 1.469, 1.327, clip, 1},
    {"Canon PowerShot S30", 1550, 2088, 0x94949494, 3, g1_read_crw, 1.785, 1.266, clip, 1},
    {"Canon PowerShot G2", 1720, 2312, 0x94949494, 3, g2_read_crw, 1.758, 1.369, clip, 1},
    {"Canon PowerShot S40", 1720, 2312, 0x94949494, 3, g2_read_crw, 1.758, 1.369, clip, 1},
    {"Canon EOS D30", 1448, 2176, 0x94949494, 3, d30_read_crw, red, blue, clip, 1},
    {"Canon EOS D60", 2056, 3088, 0x94949494, 3, d30_read_crw, 2.242, 1.245, 16000, 1},
    {"Canon EOS-1D", 0, 0, 0, 0, nullptr, red, blue, clip, 1},
    {"NIKON D1 ", 1324, 2012, 0x16161616, 3, nikon_d1x_read_crw, 0.838, 1.095, clip, 0},
    {"NIKON D1H", 1324, 2012, 0x16161616, 3, nikon_d1x_read_crw, 1.347, 3.279, clip, 0},
    {"NIKON D1X", 1324, 4024, 0x16161616, 3, nikon_d1x_read_crw, 1.91, 1.22, clip, 0},
};

}  // namespace

// The match counts trailing spaces: "NIKON D1" without its final space finds nothing. The pointer
// leads into the static table, so it stays valid for the whole run.
const camera_row* find_camera(std::string_view model) {
    auto row = std::find_if(std::begin(rows), std::end(rows), [&](const camera_row& r) { return r.model == model; });
    return row == std::end(rows) ? nullptr : row;
}

std::int64_t most_camera_pixels() {
    std::int64_t most = 0;
    // Widened before multiplying, so the product is formed in 64 bits. The EOS D60 sets the
    // result, 2056 x 3088 = 6,348,928; the refused camera's 0 x 0 never counts.
    for (const camera_row& row : rows) most = std::max(most, std::int64_t{row.height} * row.width);
    return most;
}

}  // namespace rawvane
