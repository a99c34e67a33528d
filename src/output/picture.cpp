#include "output/picture.h"

#include <algorithm>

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

int picture_chunk_rows(std::size_t row_bytes) {
    // At least sixteen rows per thread, the least band the band runner hands a thread,
    // and otherwise about 8 MiB: every chunk starts the threads anew, so fewer chunks
    // cost less, while the buffer stays small beside the image. A small picture is
    // cut into quarters at least, so that its output is not held whole beside it.
    constexpr std::size_t chunk_bytes = std::size_t{8} << 20;
    const int height = picture_height();
    const std::size_t by_size = std::min<std::size_t>(row_bytes > 0 ? chunk_bytes / row_bytes : 1,
                                                      static_cast<std::size_t>(std::max(height / 4, 1)));
    const std::size_t rows = std::max<std::size_t>(by_size, std::size_t{16} * static_cast<std::size_t>(thread_count()));
    return rows < static_cast<std::size_t>(height) ? static_cast<int>(rows) : (height > 0 ? height : 1);
}

std::int64_t picture_pixel_count() {
    return static_cast<std::int64_t>(picture_width()) * picture_height();
}

}  // namespace rawvane
