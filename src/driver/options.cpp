#include "driver/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "common/state.h"
#include "output/writers.h"

namespace rawvane {

void print_usage(const char* program) {
    std::fprintf(stderr,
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
                 program, options.gamma, options.brightness);
}

std::int32_t parse_int_value(const char* text) {
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double parse_double_value(const char* text) {
    // Take only the decimal form (sign, digits, fraction, exponent) before
    // handing it to strtod, which would also read hexadecimal, inf and nan.
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    bool has_digits = p != digits;
    if (*p == '.') {
        ++p;
        const char* fraction = p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        has_digits = has_digits || p != fraction;
    }
    if (!has_digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (std::isdigit(static_cast<unsigned char>(*exponent))) {
            p = exponent;
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        }
    }
    return std::strtod(std::string(start, p).c_str(), nullptr);
}

namespace {

void choose_writer(output_writer writer, const char* extension) {
    options.writer = writer;
    std::memcpy(options.output_extension, extension, sizeof options.output_extension);
}

bool is_indoor_option(const char* argument) {
    return std::strncmp(argument, "-indoor", 7) == 0 || std::strncmp(argument, "-inside", 7) == 0;
}

// Options that take the next argument as their value.
bool takes_value(const char* argument) {
    switch (argument[1]) {
    case 'B': case 'L': case 'g': case 'l': case 'r': case 's': return true;
    case 'b': return argument[2] != 'w';
    default: return false;
    }
}

}  // namespace

int read_options(int argc, char** argv) {
    options.writer = write_ppm;
    int arg = 1;
    if (arg >= argc || argv[arg][0] != '-') return arg;
    while (arg < argc && argv[arg][0] == '-') {
        const char* option = argv[arg];
        const char* value = nullptr;
        if (takes_value(option)) {
            if (arg + 1 >= argc) {
                std::fprintf(stderr, "Option \"%s\" needs a value\n", option);
                return -1;
            }
            value = argv[++arg];
        }
        switch (option[1]) {
        case '2': choose_writer(write_ppm, ".ppm"); break;
        case '3': choose_writer(write_psd, ".psd"); break;
        case '4': choose_writer(write_png, ".png"); break;
        case 'B': options.thermal_comp = parse_int_value(value); break;
        case 'L': options.low_light = parse_int_value(value); break;
        case 'b':
            if (value) options.brightness = parse_double_value(value);
            else options.black_and_white = 1;
            break;
        case 'c': options.to_stdout = true; break;
        case 'g': options.gamma = parse_double_value(value); break;
        case 'i':
            if (!is_indoor_option(option)) {
                std::fprintf(stderr, "Unknown option \"%s\"\n", option);
                return -1;
            }
            options.red_scaling = 0.7;
            break;
        case 'l': options.blue_scaling = parse_double_value(value); break;
        case 'r': options.red_scaling = parse_double_value(value); break;
        case 's': options.interp_mode = parse_int_value(value); break;
        default:
            std::fprintf(stderr, "Unknown option \"%s\"\n", option);
            return -1;
        }
        ++arg;
    }
    if (options.black_and_white && options.writer != write_ppm) {
        std::fprintf(stderr, "Black and white not supported for this output format\n");
        return -1;
    }
    return arg;
}

}  // namespace rawvane
