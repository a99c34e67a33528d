/*
 * Turns the command line into conversion options. read_options walks the leading arguments that
 * start with a dash, fetches a value where takes_value asks for one, and stores each choice
 * straight into the caller's options, so the last of two values for one setting wins. After the
 * walk, combinations and the output folder are checked. The result pairs the index where reading
 * stopped with -1 to go on, or with the status to exit with.
 */
#include "driver/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>

#include "common/state.h"
#include "driver/help.h"
#include "output/writers.h"

namespace rawvane {

// Text with no number at its start gives 0, and anything after the number is ignored. strtoll
// stops at the limits of long long, so even a longer number ends at the 32-bit limit: 3000000000
// becomes 2147483647.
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
    // Digits on one side of the point are enough: "5." and ".5" pass, while "." and "inf" give 0.
    if (!has_digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        // Without a digit here p stays on the e, so "2e+" is read as 2, while "2e-1x" is read as
        // 0.2.
        if (std::isdigit(static_cast<unsigned char>(*exponent))) {
            p = exponent;
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        }
    }
    // The copy ends where the accepted form ends, so "0x10" reaches strtod as "0".
    return std::strtod(std::string(start, p).c_str(), nullptr);
}

namespace {

void choose_writer(conversion_options& options, output_writer writer, const char* extension) {
    options.writer = writer;
    // Copies as many bytes as the array holds, so the extension passed must be at least that long,
    // its terminator included.
    std::memcpy(options.output_extension, extension, sizeof options.output_extension);
}

bool is_indoor_option(const char* argument) {
    return std::strncmp(argument, "-indoor", 7) == 0 || std::strncmp(argument, "-inside", 7) == 0;
}

// Options that take the next argument as their value.
bool takes_value(const char* argument) {
    switch (argument[1]) {
    case 'B': case 'L': case 'g': case 'l': case 'o': case 'r': case 's': return true;
    // "-bw" is a switch: the argument after it must stay unread.
    case 'b': return argument[2] != 'w';
    default: return false;
    }
}

// -o names a folder that is there: a typing error must not fail every file.
bool output_directory_usable(const conversion_options& options) {
    const char* folder = options.output_directory;
    if (!folder) return true;
    struct stat info {};
    if (::stat(folder, &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        // stat succeeded and set no error, so perror gets its reason from here.
        errno = ENOTDIR;
    }
    std::perror(folder);
    return false;
}

// The choices that only make sense together, checked once all options are read.
bool options_agree(const conversion_options& options) {
    if (options.black_and_white && options.writer != write_ppm) {
        std::fprintf(stderr, "Black and white not supported for this output format\n");
        return false;
    }
    if (options.output_directory && options.to_stdout) {
        std::fprintf(stderr, "An output folder (-o) cannot be used with standard output (-c)\n");
        return false;
    }
    return output_directory_usable(options);
}

options_read unknown_option(int arg, const char* option) {
    std::fprintf(stderr, "Unknown option \"%s\"\n", option);
    return {arg, 1};
}

}  // namespace

options_read read_options(int argc, char** argv, conversion_options& options) {
    options.writer = write_ppm;
    int arg = 1;
    // With no option in front, argument 1 is already the first file.
    if (arg >= argc || argv[arg][0] != '-') return {arg, -1};
    while (arg < argc && argv[arg][0] == '-') {
        const char* option = argv[arg];
        // Whole words, which no short option can be mistaken for.
        if (std::strcmp(option, "--") == 0) {
            // Steps past the "--", so that the returned index is the first file, even one whose
            // name starts with a dash.
            ++arg;
            break;
        }
        if (std::strcmp(option, "--help") == 0) return {arg, print_help(argv[0])};
        if (std::strcmp(option, "--version") == 0) return {arg, print_version()};
        const char* value = nullptr;
        if (takes_value(option)) {
            if (arg + 1 >= argc) {
                std::fprintf(stderr, "Option \"%s\" needs a value\n", option);
                return {arg, 1};
            }
            // The value is taken whatever it looks like: in "-s -1" the -1 is the mode, not
            // another option.
            value = argv[++arg];
        }
        switch (option[1]) {
        case '2': choose_writer(options, write_ppm, ".ppm"); break;
        case '3': choose_writer(options, write_psd, ".psd"); break;
        case '4': choose_writer(options, write_png, ".png"); break;
        case 'B': options.thermal_comp = parse_int_value(value); break;
        case 'L': options.low_light = parse_int_value(value); break;
        case 'b':
            // A null value here means "-bw", the one form of this letter that takes_value turns
            // down.
            if (value) options.brightness = parse_double_value(value);
            else options.black_and_white = 1;
            break;
        case 'c': options.to_stdout = true; break;
        case 'g': options.gamma = parse_double_value(value); break;
        case 'i':
            if (!is_indoor_option(option)) return unknown_option(arg, option);
            options.red_scaling = 0.7;
            break;
        case 'l': options.blue_scaling = parse_double_value(value); break;
        case 'o': options.output_directory = value; break;
        case 'r': options.red_scaling = parse_double_value(value); break;
        case 's': options.interp_mode = parse_int_value(value); break;
        default: return unknown_option(arg, option);
        }
        ++arg;
    }
    return {arg, options_agree(options) ? -1 : 1};
}

}  // namespace rawvane
