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

std::int64_t picture_pixel_count() {
    return static_cast<std::int64_t>(picture_width()) * picture_height();
}

}  // namespace rawvane
