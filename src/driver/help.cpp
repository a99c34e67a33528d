/*
 * Prints the usage text, the longer help and the version. The usage text goes to the stream the
 * caller picks, and the help is that same text on standard output with more lines after it. The
 * help and version printers end in one shared check of standard output, whose result they return
 * as the exit status.
 */
#include "driver/help.h"

#include <png.h>

#include "common/state.h"

namespace rawvane {

namespace {

// Short output can sit in stdio's buffer, so a full disk may show up only at this flush; ferror
// also catches a write that failed earlier and left nothing to flush.
int finish_standard_output() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::perror("standard output");
    return 1;
}

}  // namespace

void print_usage(std::FILE* stream, const char* program) {
    // A fresh set of options supplies the gamma and brightness shown, so the text follows the
    // defaults when they change; %5.3f would print 0.8 as 0.800.
    const conversion_options defaults;
    std::fprintf(stream,
                 "\n"
                 "Rawvane v" RAWVANE_VERSION " (FreeBSD/Tellmark v1.03)\n"
                 "Written by the Rawvane developers\n"
                 "\n"
                 "Usage:  %s [options] file1.crw file2.crw ...\n"
                 "\n"
                 "Valid options:\n"
                 "-c        Write to standard output\n"
                 "-s <num>  -1 = raw ccd matrix, 0 (default) = primary interpolate\n"
                 "-g <num>  Set gamma value (%5.3f by default, only for 24-bit output)\n"
                 "-b <num>  Set brightness  (%5.3f by default)\n"
                 "-r <num>  Set red  scaling (daylight = 1.0)\n"
                 "-l <num>  Set blue scaling (daylight = 1.0)\n"
                 "-B 0      Disable thermal noise compensation\n"
                 "-L <num>  Set low-light adjustment (default 16, 0 disables)\n"
                 "-bw\t Convert to black-and-white (PPM output only)\n"
                 "-2        Write 24-bit PPM (default)\n"
                 "-3        Write 48-bit PSD (Adobe Photoshop)\n"
                 "-4        Write 48-bit PNG\n"
                 "\n",
                 program, defaults.gamma, defaults.brightness);
}

int print_help(const char* program) {
    print_usage(stdout, program);
    std::fputs("-o <dir>  Write each output into folder <dir> instead of beside its input\n"
               "--        End the options: every argument after it is a file name\n"
               "--help    Show this text\n"
               "--version Show the version of rawvane and of libpng\n"
               "\n"
               "Exit status: 0 when every file was converted, 1 when the run ended early\n"
               "(usage, a wrong option, a failed allocation), 2 when a file was skipped\n"
               "or converted from raw data that ended too soon.\n"
               "\n",
               stdout);
    return finish_standard_output();
}

int print_version() {
    std::printf("rawvane " RAWVANE_VERSION "\nlibpng %s\n", png_get_libpng_ver(nullptr));
    return finish_standard_output();
}

}  // namespace rawvane
