#include "driver/driver.h"

#include "driver/help.h"
#include "driver/options.h"
#include "driver/output_file.h"
#include "driver/pipeline.h"

namespace rawvane {

int run(int argc, char** argv) {
    if (argc <= 1) {
        print_usage(stderr, argc == 1 ? argv[0] : "rawvane");
        return 1;
    }
    const options_read read = read_options(argc, argv);
    if (read.exit_status >= 0) return read.exit_status;
    install_output_cleanup();
    for (int arg = read.first_file; arg < argc; ++arg) {
        if (convert_file(argv[arg]).outcome() == file_outcome::fatal) return 1;
    }
    return 0;
}

}  // namespace rawvane
