#include "driver/driver.h"

#include "driver/options.h"
#include "driver/output_file.h"
#include "driver/pipeline.h"

namespace rawvane {

int run(int argc, char** argv) {
    if (argc <= 1) {
        print_usage(argc == 1 ? argv[0] : "rawvane");
        return 1;
    }
    int first_file = read_options(argc, argv);
    if (first_file < 0) return 1;
    install_output_cleanup();
    for (int arg = first_file; arg < argc; ++arg) {
        if (convert_file(argv[arg]).outcome() == file_outcome::fatal) return 1;
    }
    return 0;
}

}  // namespace rawvane
