/*
 * Turns a generated camera file into an identified, loaded and, if asked, interpolated image in
 * memory, ending the program with status 1 when a step fails. Identification has to come first,
 * because the buffer takes its size from the identified pixel count, and the buffer has to be
 * installed before the loader runs.
 */
#include "bench_input.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/input_file.h"
#include "driver/pipeline.h"
#include "identify/identify.h"
#include "process/interpolate.h"
#include "support/camera_files.h"

namespace rawvane::bench {

void identify_generated(conversion& job, const std::string& name) {
    const auto& file = testing::generated_camera_file(name);
    job.input.open_memory(file.bytes);
    if (!identify_input(job).is_ok()) {
        std::fprintf(stderr, "generated file %s was not identified\n", name.c_str());
        std::exit(1);
    }
}

image_buffer::image_buffer(conversion& job)
    : job_(job), values_(job.pixel_count() * 4) {
    job_.image = reinterpret_cast<pixel*>(values_.data());
}

// The conversion can outlive the buffer, so its pointer must not be left aimed at freed values.
image_buffer::~image_buffer() { job_.image = nullptr; }

loaded_image::loaded_image(const std::string& name, bool interpolated) {
    conversion& job = record.job;
    identify_generated(job, name);
    buffer = std::make_unique<image_buffer>(job);
    job.camera.black = 0;
    const bool converted = job.camera.loader(job).is_ok();
    job.input.close();
    if (record.options.thermal_comp != 0) subtract_black(job);
    if (!converted || (interpolated && !interpolate_in_place(job, 0).is_ok())) {
        std::fprintf(stderr, "generated file %s was not converted\n", name.c_str());
        std::exit(1);
    }
}

}  // namespace rawvane::bench
