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

// Runs build/rawvane with `args` in directory `cwd` (the current one when empty).
cli_result run_rawvane(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
                       const std::string& stdout_path = {});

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
