#include "driver/pipeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "driver/output_file.h"
#include "driver/output_name.h"
#include "identify/identify.h"
#include "output/picture.h"
#include "output/white_level.h"
#include "output/writers.h"
#include "process/interpolate.h"

namespace rawvane {

namespace {

bool same_file(const char* a, const char* b) {
    struct stat sa {}, sb {};
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void cut_to_budget(camera_info& camera, const load_limits& limits) {
    const std::int64_t pixels = std::int64_t{camera.height} * camera.width;
    if (limits.max_pixels <= 0 || pixels <= limits.max_pixels) return;
    const std::int64_t rows = std::max<std::int64_t>(limits.max_pixels / camera.width, load_limits::least_rows_kept);
    camera.height = static_cast<std::int32_t>(std::min<std::int64_t>(rows, camera.height));
}

// The 24-bit writer's white level counted from each row as soon as
// interpolation has finished it, while it is still in the cache, instead of in
// a pass of its own: one histogram per piece of the work, added up afterwards.
class white_counting {
public:
    explicit white_counting(conversion& job)
        : job_(job),
          rows_{[this](int pieces) { counted_.assign(static_cast<std::size_t>(pieces), magnitude_counts{}); },
                [this](int piece, int row) {
                    // Image rows to picture rows: those of the border are not written out.
                    const int y = row - image_border;
                    if (y >= 0 && y < picture_height(job_.camera))
                        count_picture_row(job_, y, counted_[static_cast<std::size_t>(piece)]);
                }} {}

    const finished_rows* rows() const { return &rows_; }

    // Once every row has been counted.
    void finish() {
        magnitude_counts total{};
        for (const magnitude_counts& counts : counted_) add_counts(total, counts);
        job_.white_level = white_level_of(job_, total);
    }

private:
    conversion& job_;
    std::vector<magnitude_counts> counted_;
    finished_rows rows_;
};

std::optional<white_counting> counting_for(conversion& job) {
    std::optional<white_counting> counting;
    if (job.options.writer == write_ppm) counting.emplace(job);
    return counting;
}

// Black subtraction and interpolation, unless the loader `interpolated` already,
// with the white level counted through `counting` when given.
status prepare_loaded(conversion& job, std::optional<white_counting>& counting, bool interpolated) {
    const camera_info& camera = job.camera;
    const conversion_options& options = job.options;
    const bool subtracting = camera.black != 0 && options.thermal_comp != 0;
    if (subtracting) std::fprintf(stderr, "Subtracting thermal noise (%d)...\n", camera.black);
    // Interpolation keeps the original samples it still needs by itself, and
    // nothing else reads a copy of the image. It also takes the black level off
    // every sample as it reads it: the writers read only pixels that it rewrites.
    if (options.interp_mode < 0) {
        if (subtracting) subtract_black(job);
        return status::ok();
    }
    std::fprintf(stderr, "First interpolation...\n");
    const status interpolated_now =
        interpolated ? status::ok()
                     : interpolate_in_place(job, subtracted_black(options, camera.black),
                                            counting ? counting->rows() : nullptr);
    if (counting) counting->finish();
    return interpolated_now;
}

status write_output(conversion& job, const char* path, output_name_text& output_name, session& run) {
    const conversion_options& options = job.options;
    if (options.to_stdout) {
        std::snprintf(output_name, sizeof output_name, "%s", "standard output");
        std::fprintf(stderr, "Writing data to %s...\n", output_name);
        const status written = options.writer(job, stdout);
        // A run that ends here leaves what was written to standard output as it is.
        if (written.outcome() == file_outcome::fatal) return written;
        return finish_stdout(written);
    }
    if (!make_output_name(path, options.output_extension, options.output_directory, output_name))
        return status::refusal(status_code::output_name_too_long);
    if (std::strcmp(output_name, path) == 0 || same_file(output_name, path))
        return status::refusal(status_code::output_overwrites_input);
    output_file out;
    if (status begun = begin_output(output_name, run.new_file_mode, out); !begun.is_ok()) return begun;
    std::fprintf(stderr, "Writing data to %s...\n", output_name);
    const status written = options.writer(job, out.stream);
    if (written.outcome() == file_outcome::fatal) {
        abandon_output(out);
        return written;
    }
    const status finished = finish_output(out, written);
    if (finished.is_ok()) run.written.add(out.destination.c_str());
    return finished;
}

// A later file of the run whose output an earlier one wrote is refused before
// it is loaded. Standard output takes every picture in turn.
status check_output_unwritten(const conversion& job, const char* path, const written_outputs& written_this_run,
                              output_name_text& output_name) {
    const conversion_options& options = job.options;
    if (options.to_stdout) return status::ok();
    // A name that does not fit is refused later, where it always was.
    if (!make_output_name(path, options.output_extension, options.output_directory, output_name)) return status::ok();
    if (written_this_run.holds(output_name)) return status::refusal(status_code::output_already_written);
    return status::ok();
}

report_subject subject_of(const conversion& job, const char* path, const output_name_text& output_name) {
    return {path, job.camera.model_name(), output_name, output_name_size - 1};
}

// A file cut short is converted all the same, and what it comes to is its
// loader's status, unless a later stage fails.
status convert_identified(conversion& job, const char* path, output_name_text& output_name, session& run) {
    std::optional<white_counting> counting = counting_for(job);
    // A loader that can interpolates each band of rows as soon as it has stored it.
    interpolation_after_store interpolation(job, counting ? counting->rows() : nullptr);
    if (job.options.interp_mode >= 0) job.follow_up = &interpolation;
    const status loaded = load_image(job, path);
    job.follow_up = nullptr;
    // Named at once: the picture is still converted, and the messages that follow are about it.
    if (loaded.code() == status_code::data_cut_short) report(loaded, subject_of(job, path, output_name));
    status result = loaded.has_picture() ? prepare_loaded(job, counting, interpolation.done()) : loaded;
    if (result.is_ok()) result = write_output(job, path, output_name, run);
    job.release_image();
    return result.is_ok() ? loaded : result;
}

}  // namespace

status load_image(conversion& job, const char* path, const load_limits& limits) {
    cut_to_budget(job.camera, limits);
    if (status allocated = job.allocate_image(); !allocated.is_ok()) return allocated;
    job.camera.black = 0;
    std::fprintf(stderr, "Loading %.*s image from %s...\n", job.camera.model_length(), job.camera.model, path);
    const status loaded = job.camera.loader(job);
    job.input.close();
    return loaded;
}

status prepare_image(conversion& job) {
    std::optional<white_counting> counting = counting_for(job);
    return prepare_loaded(job, counting, false);
}

void subtract_black(conversion& job) {
    const std::int32_t black = job.camera.black;
    std::uint16_t* value = &job.image[0][0];
    std::uint16_t* end = value + job.pixel_count() * 4;
    for (; value != end; ++value) *value = *value > black ? static_cast<std::uint16_t>(*value - black) : 0;
}

status convert_file(session& run, const char* path) {
    conversion job(run.options, run.speed, run.carried);
    output_name_text output_name = {};
    status result = open_and_identify(job, path, run.limits);
    if (result.is_ok()) result = check_output_unwritten(job, path, run.written, output_name);
    if (result.is_ok()) {
        result = convert_identified(job, path, output_name, run);
    } else {
        job.input.close();
    }
    run.carried = job.carried();
    // A file cut short was named as soon as its loader returned.
    if (result.code() != status_code::data_cut_short) report(result, subject_of(job, path, output_name));
    return result;
}

}  // namespace rawvane
