/*
 * Builds a run's speed settings from the environment and moves state between the conversions of
 * successive files. The constructor copies what an earlier file left into the camera, and
 * carried() copies it out again for the next. The pixel buffer is freed by the destructor or the
 * next allocation, but only if this object allocated it.
 */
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
    // Only the exact text 0 switches off; an unset or empty variable, or "00", does not.
    return setting && std::strcmp(setting, "0") == 0;
}

// The fields that carry over, which `carried_over` and `camera_info` name alike.
template <typename From, typename To>
void copy_carried_over(const From& from, To& to) {
    std::memcpy(to.model, from.model, model_size);
    to.byte_order = from.byte_order;
    to.sensor_width = from.sensor_width;
    to.sensor_height = from.sensor_height;
    to.sub_ifd_offset = from.sub_ifd_offset;
    to.trees = from.trees;
}

}  // namespace

bool processor_has_avx2() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

speed_settings speed_settings::from_environment() {
    return {threads_from_environment(), !switched_off("RAWVANE_SIMD") && processor_has_avx2(),
            !switched_off("RAWVANE_HUFFMAN_TABLES"), !switched_off("RAWVANE_FAST_GAMMA")};
}

conversion::conversion(const conversion_options& run_options, const speed_settings& run_speed,
                       const carried_over& earlier)
    : options(run_options), speed(run_speed) {
    copy_carried_over(earlier, camera);
}

conversion::~conversion() { release_image(); }

carried_over conversion::carried() const {
    carried_over left;
    copy_carried_over(camera, left);
    return left;
}

void conversion::take_back(const carried_over& earlier) { copy_carried_over(earlier, camera); }

status conversion::allocate_image() {
    release_image();
    // Kept apart from the camera's size, which can change before release_pixels needs the count
    // that was allocated.
    image_pixels_ = pixel_count();
    image = allocate_pixels(image_pixels_);
    if (!image) return status::allocation_failed("image calloc failed", errno);
    owns_image_ = true;
    return status::ok();
}

void conversion::release_image() {
    // An image set from outside is only forgotten, not freed; the resets below make a second call
    // do nothing.
    if (owns_image_) release_pixels(image, image_pixels_);
    owns_image_ = false;
    image = nullptr;
    image_pixels_ = 0;
}

}  // namespace rawvane
