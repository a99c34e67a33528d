#include "driver/batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <tbb/parallel_pipeline.h>
#include <unistd.h>

#include "decode/loaders.h"
#include "driver/held_stream.h"
#include "driver/pipeline.h"
#include "identify/camera_table.h"

namespace rawvane {

namespace {

// One file's buffers at most, in bytes per pixel: the image (four 16-bit
// channels) and the 48-bit writer's planes, with room to spare; with -c, also
// the picture held until its turn, 48 bits a pixel at most and its last piece.
constexpr std::int64_t bytes_per_pixel_in_flight = 16;
constexpr std::int64_t bytes_per_pixel_held = 8;
// Well below the 64 temporary files that may be pending at once: each file in
// flight holds at most one.
constexpr int most_files_in_flight = 32;

// Whether a file failed for want of memory: a failed allocation, or an input
// or output the system could not open for it.
bool short_of_memory(const status& result) {
    return result.outcome() == file_outcome::fatal || result.system_error() == ENOMEM;
}

// A file between its steps.
struct file_in_flight {
    file_in_flight(const session& run, int threads, int file_index, const char* file_path)
        : index(file_index), path(file_path), speed(with_threads(run.speed, threads)), before(run.carried),
          job(run.options, speed, run.carried) {}

    static speed_settings with_threads(speed_settings settings, int threads) {
        settings.threads = threads;
        return settings;
    }

    int index;  // among the batch's files
    const char* path;
    const speed_settings speed;
    // What the file before it left, for a file that is tried again alone.
    carried_over before;
    conversion job;
    output_name_text output_name = {};
    output_file out;
    status loaded = status::ok();
    status result = status::ok();
    held_stream messages;
    // With -c, its picture, written while other files are, sent in its turn.
    std::optional<held_stream> picture;
    // The landing path its output claims while it is in flight; empty when none.
    std::string claim;

    // Whether its picture waits, written and closed, to be renamed into place.
    bool output_waits() const { return result.is_ok() && out.pending_slot >= 0; }
};

class batch {
public:
    batch(session& run, char* const* paths, int count, batch_shape shape)
        : run_(run), paths_(paths), count_(count), shape_(shape) {}

    int convert() {
        // A pipeline stops early where a file must wait for the ones before it
        // to be finished, or must be tried again alone; the next one starts
        // after that file.
        while (next_ < count_ || retry_alone_) {
            if (retry_alone_) {
                if (convert_alone() == file_outcome::fatal) return 1;
                continue;
            }
            tbb::parallel_pipeline(
                static_cast<std::size_t>(shape_.files_held(run_.options.to_stdout)),
                tbb::make_filter<void, file_in_flight*>(
                    tbb::filter_mode::serial_in_order,
                    [this](tbb::flow_control& control) { return start_next(control); }) &
                    tbb::make_filter<file_in_flight*, file_in_flight*>(
                        tbb::filter_mode::parallel,
                        [this](file_in_flight* file) {
                            make(*file);
                            return file;
                        }) &
                    tbb::make_filter<file_in_flight*, void>(tbb::filter_mode::serial_in_order,
                                                            [this](file_in_flight* file) { finish(file); }));
        }
        return exit_status_;
    }

private:
    // The file that ran out of memory in company, tried again on every thread,
    // as the plain run converts it; the run ends when it fails again.
    file_outcome convert_alone() {
        retry_alone_ = false;
        dropping_.store(false);
        start_ended_ = false;
        next_ = retry_index_;
        run_.carried = retry_from_;
        const file_outcome outcome = convert_file(run_, paths_[next_++]).outcome();
        if (outcome != file_outcome::converted) exit_status_ = 2;
        return outcome;
    }

    // Whether the file at `path` reads or writes what a file still in flight
    // writes: it is then started only once that one is finished, as it would
    // have been in a run that takes one file after another.
    bool waits_for_others(const char* path) {
        const std::scoped_lock lock(written_lock_);
        if (claims_.empty()) return false;
        if (claims_.contains(landing_path(path))) return true;
        if (run_.options.to_stdout) return false;
        output_name_text output_name = {};
        if (!make_output_name(path, run_.options.output_extension, run_.options.output_directory, output_name))
            return false;
        return claims_.contains(landing_path(output_name));
    }

    // Identifies the next file, in argument order.
    file_in_flight* start_next(tbb::flow_control& control) {
        if (next_ == count_ || dropping_.load() || start_ended_ || waits_for_others(paths_[next_])) {
            control.stop();
            return nullptr;
        }
        auto file = std::make_unique<file_in_flight>(run_, shape_.threads_per_file(count_ - next_), next_,
                                                     paths_[next_]);
        ++next_;
        conversion& job = file->job;
        if (!file->messages.stream()) {
            file->result = status::allocation_failed("message buffer", errno);
        } else {
            job.messages = file->messages.stream();
            const std::scoped_lock lock(written_lock_);
            try {
                file->result = start_file(job, file->path, run_.limits, run_.written, file->output_name);
            } catch (const std::bad_alloc&) {
                job.input.close();
                file->result = status::allocation_failed("memory", ENOMEM);
            }
        }
        run_.carried = job.carried();
        if (file->result.is_ok()) {
            run_.carried.trees = trees_after_loading(job);
            claim_output(*file);
        }
        if (short_of_memory(file->result)) start_ended_ = true;
        return file.release();
    }

    void claim_output(file_in_flight& file) {
        if (run_.options.to_stdout) return;
        file.claim = landing_path(file.output_name);
        if (file.claim.empty()) return;
        const std::scoped_lock lock(written_lock_);
        claims_.insert(file.claim);
    }

    // Loads and prepares the picture, and writes it to a temporary file, or
    // with -c into memory until the file's turn.
    void make(file_in_flight& file) {
        if (!file.result.is_ok() || dropping_.load()) return;
        try {
            file.result = make_picture(file.job, file.path, file.output_name, file.loaded);
            if (!file.result.is_ok()) return;
            if (run_.options.to_stdout) {
                file.picture.emplace();
                file.result = write_picture_held(file.job, file.output_name, *file.picture);
            } else {
                file.result = write_picture(file.job, file.path, file.output_name, run_.new_file_mode, file.out);
            }
        } catch (const std::bad_alloc&) {
            file.result = out_of_memory(file.out);
        }
    }

    // The file's turn: its messages, its output, its report.
    void finish(file_in_flight* finished) {
        const std::unique_ptr<file_in_flight> file(finished);
        if (!dropping_.load() && short_of_memory(file->result)) {
            // It ran out of memory in the company of other files, perhaps for
            // want of what they held: it is tried again alone, and the files
            // after it, unreported, after it.
            dropping_.store(true);
            retry_alone_ = true;
            retry_from_ = file->before;
            retry_index_ = file->index;
        }
        if (dropping_.load()) {
            if (file->output_waits()) abandon_closed_output(file->out);
        } else {
            file->messages.pass_on(stderr);
            conversion& job = file->job;
            job.messages = stderr;
            if (file->result.is_ok() && file->picture) file->result = send_held_picture(*file->picture);
            if (file->result.is_ok()) {
                const std::scoped_lock lock(written_lock_);
                file->result = place_picture(file->out, run_.written);
            }
            const status result = file_result(file->loaded, file->result);
            report_file(job, file->path, file->output_name, result);
            // A failed allocation never comes this far: the file was tried again alone.
            if (result.outcome() != file_outcome::converted) exit_status_ = 2;
        }
        if (!file->claim.empty()) {
            const std::scoped_lock lock(written_lock_);
            claims_.erase(claims_.find(file->claim));
        }
    }

    session& run_;
    char* const* paths_;
    const int count_;
    const batch_shape shape_;
    int next_ = 0;
    // A file's start failed for want of memory: no file after it is started.
    bool start_ended_ = false;
    // A file ran out of memory: the files after it are dropped unreported,
    // and the next pipeline begins with it tried again alone.
    std::atomic<bool> dropping_{false};
    bool retry_alone_ = false;
    int retry_index_ = 0;
    carried_over retry_from_;
    int exit_status_ = 0;
    // Guards the run's written outputs and the claims, which the first and the
    // last step share.
    std::mutex written_lock_;
    std::multiset<std::string> claims_;
};

}  // namespace

batch_shape shape_batch(int threads, int files, std::int64_t spare_bytes, bool pictures_held) {
    const std::int64_t per_file =
        most_camera_pixels() * (bytes_per_pixel_in_flight + (pictures_held ? bytes_per_pixel_held : 0));
    const auto affordable = static_cast<int>(std::clamp<std::int64_t>(spare_bytes / per_file, 1, most_files_in_flight));
    const int in_flight = std::max(1, std::min({threads, files, affordable}));
    // Files that wait for their turn hold no picture, so more of them can be
    // held than loaded at once, unless memory is what bounds the loaded ones.
    const bool bounded_by_memory = affordable < std::min(threads, files);
    const int held = bounded_by_memory ? in_flight : std::max(1, std::min(files, most_files_in_flight));
    return {in_flight, threads, held};
}

int batch_shape::files_held(bool pictures_wait) const { return pictures_wait ? files_in_flight : waiting_held; }

int batch_shape::threads_per_file(int files_left) const {
    // Two at least: a file's work is then cut into pieces that threads which
    // have come free can take, so that one long file does not finish alone.
    return std::min(threads, std::max(2, threads / std::clamp(files_left, 1, files_in_flight)));
}

std::int64_t spare_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string field;
    std::int64_t kibibytes = 0;
    while (meminfo >> field >> kibibytes) {
        if (field == "MemAvailable:") return kibibytes * 1024 / 2;
        meminfo.ignore(64, '\n');
    }
    return std::int64_t{::sysconf(_SC_PHYS_PAGES)} * ::sysconf(_SC_PAGESIZE) / 2;
}

int convert_batch(session& run, char* const* paths, int count) {
    const batch_shape shape = shape_batch(run.speed.threads, count, spare_memory(), run.options.to_stdout);
    return batch(run, paths, count, shape).convert();
}

}  // namespace rawvane
