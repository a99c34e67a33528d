// Prints, for every generated camera file, how many of its PPM picture's pixels
// took the exact path of the gamma term, in colour and in black and white, at
// the default settings: the fallbacks of the approximated term (-1 where the
// picture could not be written).
#include <cstdio>

#include "bench_input.h"
#include "output/picture.h"
#include "output/writers.h"
#include "support/camera_files.h"

namespace {

std::int64_t exact_pixels_of_one_picture(const rawvane::conversion& job) {
    std::FILE* out = std::fopen("/dev/null", "wb");
    if (!out) return -1;
    rawvane::ppm_counts counts;
    const bool written = rawvane::write_ppm_counting(job, out, counts).is_ok();
    std::fclose(out);
    return written ? counts.exact_pixels : -1;
}

}  // namespace

int main() {
    using namespace rawvane;
    std::printf("%-22s %10s %10s %10s\n", "file", "pixels", "colour", "bw");
    for (const auto& name : testing::camera_file_names()) {
        bench::loaded_image loaded(name, true);
        loaded.record.options.black_and_white = 0;
        const std::int64_t colour = exact_pixels_of_one_picture(loaded.record.job);
        loaded.record.options.black_and_white = 1;
        const std::int64_t grey = exact_pixels_of_one_picture(loaded.record.job);
        std::printf("%-22s %10lld %10lld %10lld\n", name.c_str(), static_cast<long long>(picture_pixel_count(loaded.record.job.camera)),
                    static_cast<long long>(colour), static_cast<long long>(grey));
    }
    return 0;
}
