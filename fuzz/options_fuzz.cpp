// Fuzz target: whole command lines, the input split into arguments at its zero
// bytes, through option reading, output naming and the run itself. Every file
// the run can reach lies in a scratch folder the target owns, and none of them
// is a camera file, so no run may create, change or remove anything there,
// refused or not: the target compares the folder before and after each run. The
// run's exit status must be one the manual page lists, and the one the options
// call for: 1 when they are refused, 0 for help and the version, otherwise 2 when
// a file was named (none converts), 0 when none was. Each output name the
// options give a file argument must fit its buffer, end in the format's
// extension and lie in the output folder when one is named.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/state.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "driver/output_name.h"

namespace {

using namespace rawvane;
namespace fs = std::filesystem;

// Enough for any option list, and a run over them stays short.
constexpr std::size_t most_arguments = 256;

void expect(bool holds) {
    if (!holds) std::abort();
}

// A folder of its own with a few small files that are no camera's (one of them a
// byte order and no more), one inside a subfolder, an empty one and an empty
// subfolder. Made once, removed when the process ends; every run must leave it
// as it found it.
class scratch_folder {
public:
    scratch_folder() {
        std::string name = (fs::temp_directory_path() / "rawvane-options-XXXXXX").string();
        expect(::mkdtemp(name.data()) != nullptr);
        path_ = name;
        fs::create_directories(path_ / "folder" / "empty");
        std::ofstream(path_ / "tiny.crw") << "not a raw file\n";
        std::ofstream(path_ / "folder" / "inside.crw") << "II*";
        std::ofstream(path_ / "empty.crw").flush();
    }
    ~scratch_folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& scratch() {
    static const scratch_folder folder;
    return folder.path();
}

// Every entry of the folder with its kind, size and time of change.
std::string listing(const fs::path& folder) {
    std::string out;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        out += entry.path().string();
        out += entry.is_directory() ? " folder " : " file ";
        if (!entry.is_directory()) out += std::to_string(entry.file_size());
        out += ' ';
        out += std::to_string(entry.last_write_time().time_since_epoch().count());
        out += '\n';
    }
    return out;
}

// A path inside the scratch folder however the argument reads: no leading '/', no "..".
std::string confined(const std::string& argument, const fs::path& folder) {
    std::string path = argument;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i] == '.' && path[i + 1] == '.') path[i + 1] = '_';
    path.erase(0, path.find_first_not_of('/') == std::string::npos ? path.size() : path.find_first_not_of('/'));
    return (folder / path).string();
}

// The run takes over the signals that end a program, so that it can remove what
// it was writing; libFuzzer's own handlers for them are put back after each run.
// libFuzzer's timer, which looks for slow inputs, would end the process from the
// run's handler, in whichever thread it arrives: it is ignored while the run
// lasts, which leaves the run's clean-up out for it, and its handler is called
// once the run is over, so that a slow run is still reported. One that never
// ends is not.
class libfuzzer_signals_kept {
public:
    libfuzzer_signals_kept() {
        for (int signal_number = 1; signal_number < NSIG; ++signal_number)
            ::sigaction(signal_number, nullptr, &handlers_[signal_number]);
        std::signal(SIGALRM, SIG_IGN);
    }
    ~libfuzzer_signals_kept() {
        for (int signal_number = 1; signal_number < NSIG; ++signal_number)
            if (signal_number != SIGKILL && signal_number != SIGSTOP) ::sigaction(signal_number, &handlers_[signal_number], nullptr);
        const struct sigaction& timer = handlers_[SIGALRM];
        if (timer.sa_handler != SIG_DFL && timer.sa_handler != SIG_IGN) std::raise(SIGALRM);
    }
    libfuzzer_signals_kept(const libfuzzer_signals_kept&) = delete;
    libfuzzer_signals_kept& operator=(const libfuzzer_signals_kept&) = delete;

private:
    struct sigaction handlers_[NSIG] = {};
};

struct command_line {
    explicit command_line(std::vector<std::string> arguments) : texts(std::move(arguments)) {
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts.size()); }
    char** argv() { return pointers.data(); }

    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// The argument whose text the options hold as their output folder, or -1.
int folder_argument(command_line& line, const conversion_options& options) {
    for (int arg = 0; arg < line.argc(); ++arg)
        if (options.output_directory == line.argv()[arg]) return arg;
    return -1;
}

void check_output_names(command_line& line, const options_read& read, const conversion_options& options) {
    const std::size_t extension = std::strlen(options.output_extension);
    for (int arg = read.first_file; arg < line.argc(); ++arg) {
        output_name_text name;
        std::memset(name, 'x', sizeof name);
        const bool fits = make_output_name(line.argv()[arg], options.output_extension, options.output_directory, name);
        const std::size_t length = strnlen(name, sizeof name);
        expect(length < sizeof name);
        if (!fits) {
            expect(length == 0);
            continue;
        }
        expect(length >= extension && std::strcmp(name + length - extension, options.output_extension) == 0);
        if (options.output_directory)
            expect(std::strncmp(name, options.output_directory, std::strlen(options.output_directory)) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"rawvane"};
    for (std::size_t at = 0; at < size && arguments.size() < most_arguments;) {
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(data + at, 0, size - at));
        const std::size_t length = end ? static_cast<std::size_t>(end - (data + at)) : size - at;
        arguments.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length + 1;
    }
    command_line given(arguments);
    conversion_options given_options;
    const options_read given_read = read_options(given.argc(), given.argv(), given_options);
    if (given_read.exit_status < 0) check_output_names(given, given_read, given_options);

    // The same options with every path the run could open or write under moved into the folder.
    const int folder = given_read.exit_status < 0 ? folder_argument(given, given_options) : -1;
    for (int arg = 1; arg < given.argc(); ++arg) {
        std::string& argument = arguments[static_cast<std::size_t>(arg)];
        if (arg == folder || (given_read.exit_status < 0 && arg >= given_read.first_file))
            argument = confined(argument, scratch());
    }
    command_line confined_line(arguments);
    conversion_options confined_options;
    const options_read expected = read_options(confined_line.argc(), confined_line.argv(), confined_options);

    const std::string before = listing(scratch());
    const int status = [&] {
        const libfuzzer_signals_kept signals;
        return run(confined_line.argc(), confined_line.argv());
    }();
    expect(status == 0 || status == 1 || status == 2);
    if (confined_line.argc() <= 1) expect(status == 1);
    else if (expected.exit_status >= 0) expect(status == expected.exit_status);
    else expect(status == (expected.first_file < confined_line.argc() ? 2 : 0));
    expect(listing(scratch()) == before);
    return 0;
}
