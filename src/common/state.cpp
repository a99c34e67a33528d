/*
 * Defines one shared set of conversion records; an unterminated model name counts as 64
 * characters.
 */
#include "common/state.h"

#include <cstring>

namespace rawvane {

conversion_options options;
camera_info camera;
pixel* image = nullptr;
pixel* image_copy = nullptr;

int model_length() {
    return static_cast<int>(strnlen(camera.model, model_size));
}

}  // namespace rawvane
