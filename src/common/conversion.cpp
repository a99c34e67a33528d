#include "common/conversion.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/parallel.h"
#include "common/pixel_buffer.h"

namespace rawvane {

namespace {

bool switched_off(const char* name) {
    const char* setting = std::getenv(name);
    return setting && std::strcmp(setting, "0") == 0;
}

bool processor_has_avx2() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

speed_settings speed_settings::from_environment() {
    return {threads_from_environment(), !switched_off("RAWVANE_SIMD") && processor_has_avx2(),
            !switched_off("RAWVANE_HUFFMAN_TABLES")};
}

conversion::conversion(const conversion_options& run_options, const speed_settings& run_speed,
                       const carried_over& earlier)
    : options(run_options), speed(run_speed) {
    std::memcpy(camera.model, earlier.model, model_size);
    camera.byte_order = earlier.byte_order;
    camera.sensor_width = earlier.sensor_width;
    camera.sensor_height = earlier.sensor_height;
    camera.sub_ifd_offset = earlier.sub_ifd_offset;
    camera.trees = earlier.trees;
}

conversion::~conversion() { release_image(); }

carried_over conversion::carried() const {
    carried_over left;
    std::memcpy(left.model, camera.model, model_size);
    left.byte_order = camera.byte_order;
    left.sensor_width = camera.sensor_width;
    left.sensor_height = camera.sensor_height;
    left.sub_ifd_offset = camera.sub_ifd_offset;
    left.trees = camera.trees;
    return left;
}

status conversion::allocate_image() {
    release_image();
    image_pixels_ = pixel_count();
    image = allocate_pixels(image_pixels_);
    if (!image) return status::allocation_failed("image calloc failed", errno);
    owns_image_ = true;
    return status::ok();
}

void conversion::release_image() {
    if (owns_image_) release_pixels(image, image_pixels_);
    owns_image_ = false;
    image = nullptr;
    image_pixels_ = 0;
}

}  // namespace rawvane
