#include "driver/pipeline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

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

report_subject subject_of(const char* path) {
    return {path, {camera.model, static_cast<std::size_t>(model_length())}, output_name, output_name_size - 1};
}

}  // namespace

status load_image(const char* path) {
    image_pixels = pixel_count();
    image = allocate_pixels(image_pixels);
    if (!image) return status::allocation_failed("image calloc failed", errno);
    camera.black = 0;
    std::fprintf(stderr, "Loading %.*s image from %s...\n", model_length(), camera.model, path);
    const status loaded = camera.loader();
    input_file.close();
    // Named at once: the picture is still converted, and the messages that follow are about it.
    if (loaded.code() == status_code::data_cut_short) report(loaded, subject_of(path));
    return loaded;
}

status prepare_image() {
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
        return interpolate_in_place(subtracting ? camera.black : 0, counting ? &white_level_counting() : nullptr);
    }
    if (subtracting) subtract_black();
    return status::ok();
}

void release_image() {
    release_pixels(image, image_pixels);
    image = nullptr;
    drop_counted_white_level();
}

namespace {

status write_output(const char* path, written_outputs& written_this_run) {
    if (options.to_stdout) {
        std::strcpy(output_name, "standard output");
        std::fprintf(stderr, "Writing data to %s...\n", output_name);
        const status written = options.writer(stdout);
        // A run that ends here leaves what was written to standard output as it is.
        if (written.outcome() == file_outcome::fatal) return written;
        return finish_stdout(written);
    }
    if (!make_output_name(path, options.output_extension, options.output_directory))
        return status::refusal(status_code::output_name_too_long);
    if (std::strcmp(output_name, path) == 0 || same_file(output_name, path))
        return status::refusal(status_code::output_overwrites_input);
    output_file out;
    if (status begun = begin_output(output_name, out); !begun.is_ok()) return begun;
    std::fprintf(stderr, "Writing data to %s...\n", output_name);
    const status written = options.writer(out.stream);
    if (written.outcome() == file_outcome::fatal) {
        abandon_output(out);
        return written;
    }
    const status finished = finish_output(out, written);
    if (finished.is_ok()) written_this_run.add(out.destination.c_str());
    return finished;
}

// A later file of the run whose output an earlier one wrote is refused before
// it is loaded. Standard output takes every picture in turn.
status check_output_unwritten(const char* path, const written_outputs& written_this_run) {
    if (options.to_stdout) return status::ok();
    // A name that does not fit is refused later, where it always was.
    if (!make_output_name(path, options.output_extension, options.output_directory)) return status::ok();
    if (written_this_run.holds(output_name)) return status::refusal(status_code::output_already_written);
    return status::ok();
}

// A file cut short is converted all the same, and what it comes to is its
// loader's status, unless a later stage fails.
status convert_identified(const char* path, written_outputs& written_this_run) {
    const status loaded = load_image(path);
    status result = loaded.has_picture() ? prepare_image() : loaded;
    if (result.is_ok()) result = write_output(path, written_this_run);
    release_image();
    return result.is_ok() ? loaded : result;
}

}  // namespace

void subtract_black() {
    const std::int32_t black = camera.black;
    std::uint16_t* value = &image[0][0];
    std::uint16_t* end = value + pixel_count() * 4;
    for (; value != end; ++value) *value = *value > black ? static_cast<std::uint16_t>(*value - black) : 0;
}

status convert_file(const char* path, written_outputs& written_this_run) {
    status result = open_and_identify(path);
    if (result.is_ok()) result = check_output_unwritten(path, written_this_run);
    if (result.is_ok()) {
        result = convert_identified(path, written_this_run);
    } else {
        input_file.close();
    }
    // A file cut short was named as soon as its loader returned.
    if (result.code() != status_code::data_cut_short) report(result, subject_of(path));
    return result;
}

}  // namespace rawvane
