#include "output/picture.h"

namespace rawvane {

namespace {

int inside(std::int32_t extent) {
    return extent > 2 * picture_border ? extent - 2 * picture_border : 0;
}

}  // namespace

int picture_width() {
    return inside(camera.width);
}
int picture_height() {
    return inside(camera.height);
}

int picture_chunk_rows() {
    // Sixteen rows per thread: the least band the band runner hands a thread.
    const int rows = 64 * thread_count();
    const int height = picture_height();
    return rows < height ? rows : (height > 0 ? height : 1);
}

std::int64_t picture_pixel_count() {
    return static_cast<std::int64_t>(picture_width()) * picture_height();
}

}  // namespace rawvane
