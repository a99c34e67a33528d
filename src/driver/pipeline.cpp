#include "driver/pipeline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "common/failure.h"
#include "common/input_file.h"
#include "common/pixel_buffer.h"
#include "common/state.h"
#include "driver/output_file.h"
#include "driver/output_name.h"
#include "identify/identify.h"
#include "output/white_level.h"
#include "output/writers.h"
#include "process/interpolate.h"

namespace rawvane {

namespace {

// Pixels of the buffer `image` points at, for its release.
std::size_t image_pixels = 0;

std::size_t pixel_count() {
    return static_cast<std::size_t>(camera.height) * static_cast<std::size_t>(camera.width);
}

bool same_file(const char* a, const char* b) {
    struct stat sa {}, sb {};
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool load_image(const char* path) {
    image_pixels = pixel_count();
    image = allocate_pixels(image_pixels);
    if (!image) fail_allocation("image calloc failed");
    camera.black = 0;
    clear_input_rejection();
    std::fprintf(stderr, "Loading %.*s image from %s...\n", model_length(), camera.model, path);
    camera.loader();
    input_file.close();
    if (const char* reason = input_rejection()) {
        std::fprintf(stderr, "%s cannot be converted: %s.\n", path, reason);
        return false;
    }
    return true;
}

void prepare_image() {
    const bool subtracting = camera.black != 0 && options.thermal_comp != 0;
    if (subtracting) std::fprintf(stderr, "Subtracting thermal noise (%d)...\n", camera.black);
    // Interpolation keeps the original samples it still needs by itself, and
    // nothing else reads a copy: `image_copy` is never filled. It also takes the
    // black level off every sample as it reads it: the writers read only pixels
    // that it rewrites.
    if (options.interp_mode >= 0) {
        std::fprintf(stderr, "First interpolation...\n");
        // The 24-bit writer's white level is counted from each row as soon as it is
        // final, while it is still in the cache, instead of in a pass of its own.
        const bool counting = options.writer == write_ppm;
        interpolate_in_place(subtracting ? camera.black : 0, counting ? &white_level_counting() : nullptr);
    } else if (subtracting) {
        subtract_black();
    }
}

void release_image() {
    release_pixels(image, image_pixels);
    image = nullptr;
    drop_counted_white_level();
}

namespace {

void write_output(const char* path) {
    if (options.to_stdout) {
        std::strcpy(output_name, "standard output");
        std::fprintf(stderr, "Writing data to %s...\n", output_name);
        clear_output_failed();
        errno = 0;
        options.writer(stdout);
        if (!finish_stdout(output_failed())) print_system_error(output_name);
        return;
    }
    if (!make_output_name(path, options.output_extension)) {
        std::fprintf(stderr, "%s: the output name would be longer than %zu characters; file skipped.\n",
                     path, output_name_size - 1);
        return;
    }
    if (std::strcmp(output_name, path) == 0 || same_file(output_name, path)) {
        std::fprintf(stderr, "%s: the output would overwrite the input; file skipped.\n", path);
        return;
    }
    std::FILE* out = begin_output(output_name);
    if (!out) {
        print_system_error(output_name);
        return;
    }
    std::fprintf(stderr, "Writing data to %s...\n", output_name);
    clear_output_failed();
    errno = 0;
    options.writer(out);
    if (!finish_output(out, output_failed())) print_system_error(output_name);
}

}  // namespace

void subtract_black() {
    const std::int32_t black = camera.black;
    std::uint16_t* value = &image[0][0];
    std::uint16_t* end = value + pixel_count() * 4;
    for (; value != end; ++value) *value = *value > black ? static_cast<std::uint16_t>(*value - black) : 0;
}

void convert_file(const char* path) {
    if (!open_and_identify(path)) {
        input_file.close();
        return;
    }
    if (load_image(path)) {
        prepare_image();
        write_output(path);
    }
    release_image();
}

}  // namespace rawvane
