/*
 * Runs the program under test in a forked child and reports its exit status and output. The child
 * redirects its descriptors, applies the limits and environment of the launch and then executes
 * the binary, while the parent waits and reads the captured files. start_rawvane returns without
 * waiting, so its caller has to pass the process id to wait_rawvane to collect the child.
 */
#include "support/cli.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rawvane::testing {

namespace {

int open_for_output(const std::string& path) {
    // The device files already exist, so they are opened without the flags that create or
    // truncate.
    if (path == "/dev/full" || path == "/dev/null") return ::open(path.c_str(), O_WRONLY);
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// A user id that no account has, and so no process either.
constexpr uid_t user_without_processes = 2147480001;

// In the child: limits the user's processes to `most`; as root, whom no such
// limit binds, the child first becomes a user without processes, where it may
// (a user namespace may not map that user, and the run is then unlimited).
void limit_processes(long most) {
    const rlimit limit{static_cast<rlim_t>(most), static_cast<rlim_t>(most)};
    // Soft and hard limit are both lowered, so an ordinary user's program cannot raise its limit
    // again. The limit counts all processes of the user, not just this child's.
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(126);
    if (::geteuid() != 0) return;
    // The first that fails leaves the rest undone.
    if (::setgroups(0, nullptr) != 0 || ::setgid(user_without_processes) != 0 || ::setuid(user_without_processes) != 0)
        return;
}

// In the child: set up the process as `launch` says and run the program. Never returns.
[[noreturn]] void exec_rawvane(const std::vector<std::string>& args, const cli_launch& launch,
                               const std::string& out_path, const std::string& err_path) {
    // Opened before the chdir below, so a relative path is resolved against the caller's
    // directory.
    int out = open_for_output(out_path);
    int err = open_for_output(err_path);
    int in = ::open("/dev/null", O_RDONLY);
    // Failures in the child become exit statuses, 126 for the setup and 127 for the binary. _exit
    // keeps the copy of the parent from running its exit handlers or flushing its buffered output
    // a second time.
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // A descriptor that was already 0, 1 or 2 may be one of the standard streams now and must stay
    // open.
    for (int descriptor : {in, out, err})
        if (descriptor > 2) ::close(descriptor);
    // Comes after the redirection, so a launch can also close standard streams.
    for (int descriptor : launch.closed_descriptors) ::close(descriptor);
    if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
    if (launch.file_size_limit >= 0) {
        // With the signal ignored, a write past the limit fails with an error instead of killing
        // the process; an ignored signal stays ignored across exec.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(launch.file_size_limit), static_cast<rlim_t>(launch.file_size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (launch.address_space_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(launch.address_space_limit), static_cast<rlim_t>(launch.address_space_limit)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ::umask(static_cast<mode_t>(launch.umask));
    // A pending alarm survives exec. If SIGALRM (14) ends the program, wait_rawvane returns 128 +
    // 14 = 142.
    if (launch.time_limit_seconds) ::alarm(launch.time_limit_seconds);
    for (const auto& [name, value] : launch.environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    std::string program = RAWVANE_BINARY;
    argv.push_back(program.data());
    // exec wants pointers to mutable characters. All copies are made before the first pointer is
    // taken, so the pointers stay valid.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Opened first: the other user may not reach the build directory.
    const int binary = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (binary < 0) ::_exit(127);
    // Left until the end because the steps above may need rights that the child gives up here.
    if (launch.process_limit >= 0) limit_processes(launch.process_limit);
    ::fexecve(binary, argv.data(), environ);
    ::_exit(127);
}

int spawn(const std::vector<std::string>& args, const cli_launch& launch, const std::string& out_path,
          const std::string& err_path) {
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // exec_rawvane does not return, so only the parent gets past this line.
    if (child == 0) exec_rawvane(args, launch, out_path, err_path);
    return child;
}

}  // namespace

const environment plain_way = {
    {"RAWVANE_THREADS", "1"}, {"RAWVANE_SIMD", "0"}, {"RAWVANE_HUFFMAN_TABLES", "0"}, {"RAWVANE_FAST_GAMMA", "0"}};

cli_result run_rawvane(const std::vector<std::string>& args, const cli_launch& launch) {
    // The directory is removed when this function returns, so both files are read into the result
    // before that.
    temp_dir capture;
    std::string out_path = launch.stdout_path.empty() ? (capture / "stdout").string() : launch.stdout_path;
    std::string err_path = (capture / "stderr").string();
    cli_result result;
    result.status = wait_rawvane(spawn(args, launch, out_path, err_path));
    // When the caller names a stdout file, its content is left there and `out` stays empty.
    if (launch.stdout_path.empty()) result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

cli_result run_rawvane(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                       const std::string& stdout_path) {
    cli_launch launch;
    launch.cwd = cwd;
    launch.stdout_path = stdout_path;
    return run_rawvane(args, launch);
}

int start_rawvane(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
    cli_launch launch;
    launch.cwd = cwd;
    return spawn(args, launch, "/dev/null", "/dev/null");
}

int wait_rawvane(int pid) {
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    // A normal exit gives its own code and a death by signal 128 plus the number, for example 137
    // for SIGKILL (9).
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

temp_dir::temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rawvane-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // mkdtemp replaces the X characters in `pattern` itself, so the path is taken after the call.
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps each byte as it is. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace rawvane::testing
