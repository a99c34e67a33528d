#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "common/parallel.h"
#include "driver/batch.h"
#include "driver/help.h"
#include "driver/options.h"
#include "driver/output_file.h"
#include "driver/pending_files.h"
#include "driver/pipeline.h"
#include "driver/session.h"

namespace rawvane {

namespace {

// A standard descriptor closed at start would be taken by the next file the
// program opens: an input, or an output that the progress messages would then
// be written into. /dev/null holds each closed one instead.
bool hold_standard_descriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower ones are open, so this one is the lowest free descriptor.
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened == descriptor) continue;
        if (opened >= 0) ::close(opened);
        std::perror("/dev/null");
        return false;
    }
    return true;
}

// Converts the files one after another and returns the run's exit status.
int convert_one_by_one(session& run, char* const* files, int count) {
    // 2 once any file was not converted, or converted from data that ended too soon.
    int exit_status = 0;
    for (int file = 0; file < count; ++file) {
        const file_outcome outcome = convert_file(run, files[file]).outcome();
        if (outcome == file_outcome::fatal) return 1;
        if (outcome != file_outcome::converted) exit_status = 2;
    }
    return exit_status;
}

}  // namespace

int run(int argc, char** argv) {
    if (!hold_standard_descriptors()) return 1;
    if (argc <= 1) {
        print_usage(stderr, argc == 1 ? argv[0] : "rawvane");
        return 1;
    }
    session run;
    const options_read read = read_options(argc, argv, run.options);
    if (read.exit_status >= 0) return read.exit_status;
    install_pending_cleanup();
    char* const* files = argv + read.first_file;
    const int count = argc - read.first_file;
    // One thread is the plain run: no thread is started.
    if (run.speed.threads == 1) return convert_one_by_one(run, files, count);
    worker_pool workers(run.speed.threads);
    return workers.run(
        [&] { return count > 1 ? convert_batch(run, files, count) : convert_one_by_one(run, files, count); });
}

}  // namespace rawvane
