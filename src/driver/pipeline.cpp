#include "driver/pipeline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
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
    if (subtracting) std::fprintf(job.messages, "Subtracting thermal noise (%d)...\n", camera.black);
    // Interpolation keeps the original samples it still needs by itself, and
    // nothing else reads a copy of the image. It also takes the black level off
    // every sample as it reads it: the writers read only pixels that it rewrites.
    if (options.interp_mode < 0) {
        if (subtracting) subtract_black(job);
        return status::ok();
    }
    std::fprintf(job.messages, "First interpolation...\n");
    const status interpolated_now =
        interpolated ? status::ok()
                     : interpolate_in_place(job, subtracted_black(options, camera.black),
                                            counting ? counting->rows() : nullptr);
    if (counting) counting->finish();
    return interpolated_now;
}

// Writes the prepared picture to `stream`, which stands for standard output.
status write_to_standard_output(conversion& job, output_name_text& output_name, std::FILE* stream) {
    std::snprintf(output_name, sizeof output_name, "%s", "standard output");
    std::fprintf(job.messages, "Writing data to %s...\n", output_name);
    const status written = job.options.writer(job, stream);
    // A run that ends here leaves what was written to standard output as it is.
    if (written.outcome() == file_outcome::fatal) return written;
    return finish_stream(stream, written);
}

// Writes the prepared picture to standard output, or to a temporary file that
// `out` then holds, closed, for `place_output`.
status write_output(conversion& job, const char* path, output_name_text& output_name, mode_t new_file_mode,
                    output_file& out) {
    const conversion_options& options = job.options;
    if (options.to_stdout) return write_to_standard_output(job, output_name, stdout);
    if (!make_output_name(path, options.output_extension, options.output_directory, output_name))
        return status::refusal(status_code::output_name_too_long);
    if (std::strcmp(output_name, path) == 0 || same_file(output_name, path))
        return status::refusal(status_code::output_overwrites_input);
    if (status begun = begin_output(output_name, new_file_mode, out); !begun.is_ok()) return begun;
    std::fprintf(job.messages, "Writing data to %s...\n", output_name);
    const status written = options.writer(job, out.stream);
    if (written.outcome() == file_outcome::fatal) {
        abandon_output(out);
        return written;
    }
    return close_output(out, written);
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

}  // namespace

status start_file(conversion& job, const char* path, const walk_limits& limits,
                  const written_outputs& written_this_run, output_name_text& output_name) {
    status result = open_and_identify(job, path, limits);
    if (result.is_ok()) result = check_output_unwritten(job, path, written_this_run, output_name);
    if (!result.is_ok()) job.input.close();
    return result;
}

status make_picture(conversion& job, const char* path, const output_name_text& output_name, status& loaded) {
    std::optional<white_counting> counting = counting_for(job);
    // A loader that can interpolates each band of rows as soon as it has stored it.
    interpolation_after_store interpolation(job, counting ? counting->rows() : nullptr);
    if (job.options.interp_mode >= 0) job.follow_up = &interpolation;
    loaded = load_image(job, path);
    job.follow_up = nullptr;
    // Named at once: the picture is still converted, and the messages that follow are about it.
    if (loaded.code() == status_code::data_cut_short) report(loaded, subject_of(job, path, output_name), job.messages);
    return loaded.has_picture() ? prepare_loaded(job, counting, interpolation.done()) : loaded;
}

status write_picture(conversion& job, const char* path, output_name_text& output_name, mode_t new_file_mode,
                     output_file& out) {
    const status written = write_output(job, path, output_name, new_file_mode, out);
    job.release_image();
    return written;
}

status write_picture_held(conversion& job, output_name_text& output_name, held_stream& held) {
    const status written = held.stream() ? write_to_standard_output(job, output_name, held.stream())
                                         : status::allocation_failed("picture buffer", errno);
    job.release_image();
    return written;
}

status send_held_picture(held_stream& held) {
    const int error = held.pass_on(stdout);
    return finish_stream(stdout, error == 0 ? status::ok() : status::system_failure(status_code::output_failed, error));
}

status out_of_memory(output_file& out) {
    if (out.stream) abandon_output(out);
    return status::allocation_failed("memory", ENOMEM);
}

status place_picture(output_file& out, written_outputs& written_this_run) {
    if (out.pending_slot < 0) return status::ok();
    const status placed = place_output(out);
    if (placed.is_ok()) written_this_run.add(out.destination.c_str());
    return placed;
}

status file_result(const status& loaded, const status& result) { return result.is_ok() ? loaded : result; }

void report_file(const conversion& job, const char* path, const output_name_text& output_name,
                 const status& result) {
    // A file cut short was named as soon as its loader returned.
    if (result.code() != status_code::data_cut_short) report(result, subject_of(job, path, output_name), job.messages);
}

status load_image(conversion& job, const char* path, const load_limits& limits) {
    cut_to_budget(job.camera, limits);
    if (status allocated = job.allocate_image(); !allocated.is_ok()) return allocated;
    job.camera.black = 0;
    std::fprintf(job.messages, "Loading %.*s image from %s...\n", job.camera.model_length(), job.camera.model, path);
    status loaded = job.camera.loader(job);
    // The picture of a file the system failed to read is not converted; what
    // the file carried over stands, as for any other that fails to load.
    if (job.input.read_failed()) loaded = status::not_read();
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
    output_file out;
    status loaded = status::ok();
    status result = start_file(job, path, run.limits, run.written, output_name);
    try {
        if (result.is_ok()) result = make_picture(job, path, output_name, loaded);
        if (result.is_ok()) result = write_picture(job, path, output_name, run.new_file_mode, out);
    } catch (const std::bad_alloc&) {
        result = out_of_memory(out);
    }
    if (result.is_ok()) result = place_picture(out, run.written);
    run.carried = job.carried();
    result = file_result(loaded, result);
    report_file(job, path, output_name, result);
    return result;
}

}  // namespace rawvane
