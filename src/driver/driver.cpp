#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
    const int files = argc - read.first_file;
    if (files > 1 && run.speed.threads > 1) return convert_batch(run, argv + read.first_file, files);
    // 2 once any file was not converted, or converted from data that ended too soon.
    int exit_status = 0;
    for (int arg = read.first_file; arg < argc; ++arg) {
        const file_outcome outcome = convert_file(run, argv[arg]).outcome();
        if (outcome == file_outcome::fatal) return 1;
        if (outcome != file_outcome::converted) exit_status = 2;
    }
    return exit_status;
}

}  // namespace rawvane
