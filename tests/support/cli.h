// Runs the built program as a user would and collects what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rawvane::testing {

struct cli_result {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Variables added to the environment a run inherits.
using environment = std::vector<std::pair<std::string, std::string>>;

// Every speed-up switched off: one thread, the baseline vector loops, the
// bit-by-bit tree walk and the power function for every pixel.
extern const environment plain_way;

// How the program is started.
struct cli_launch {
    std::filesystem::path cwd;  // the current directory when empty
    std::string stdout_path;    // a file (or /dev/full) that receives standard output; captured when empty
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes (with SIGXFSZ ignored), none when negative
    long address_space_limit = -1;  // RLIMIT_AS in bytes, none when negative
    // RLIMIT_NPROC, none when negative. A limit binds no process of root's, so
    // a run as root is started as a user that has no other process.
    long process_limit = -1;
    int umask = 022;
    unsigned time_limit_seconds = 0;  // the program is killed by SIGALRM after this long; 0 for no limit
    testing::environment environment;  // added to the inherited one
    std::vector<int> closed_descriptors;  // of 0, 1 and 2: closed when the program starts
};

cli_result run_rawvane(const std::vector<std::string>& args, const cli_launch& launch);

// Runs build/rawvane with `args` in directory `cwd` (the current one when empty).
cli_result run_rawvane(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
                       const std::string& stdout_path = {});

// Starts build/rawvane in the background with output discarded; returns its process id.
int start_rawvane(const std::vector<std::string>& args, const std::filesystem::path& cwd);
// Waits for a process of `start_rawvane`; returns its status as cli_result::status does.
int wait_rawvane(int pid);

// A fresh directory removed again when the object goes.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

}  // namespace rawvane::testing
