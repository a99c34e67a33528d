#include "bench_input.h"
#include "support/saved_state.h"
#include "support/test_conversion.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/input_file.h"
#include "driver/pipeline.h"
#include "identify/identify.h"
#include "process/interpolate.h"
#include "support/camera_files.h"

namespace rawvane::bench {

void identify_generated(const std::string& name) {
    const auto& file = testing::generated_camera_file(name);
    input_file.open_memory(file.bytes);
    if (!identify_input(job).is_ok()) {
        std::fprintf(stderr, "generated file %s was not identified\n", name.c_str());
        std::exit(1);
    }
}

image_buffer::image_buffer()
    : values_(static_cast<std::size_t>(camera.height) * static_cast<std::size_t>(camera.width) * 4) {
    image = reinterpret_cast<pixel*>(values_.data());
}

image_buffer::~image_buffer() { image = nullptr; }

loaded_image::loaded_image(const std::string& name, bool interpolated) {
    identify_generated(name);
    buffer = std::make_unique<image_buffer>();
    camera.black = 0;
    const bool converted = camera.loader(job).is_ok();
    input_file.close();
    if (options.thermal_comp != 0) subtract_black(job);
    if (!converted || (interpolated && !interpolate_in_place(job, 0).is_ok())) {
        std::fprintf(stderr, "generated file %s was not converted\n", name.c_str());
        std::exit(1);
    }
}

void use_threads(int threads) { testing::set_speed_variable("RAWVANE_THREADS", std::to_string(threads).c_str()); }

}  // namespace rawvane::bench
