#include "driver/output_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace rawvane {

namespace {

// Kept in plain storage so that the signal handler can read it.
char pending_path[4096];
volatile std::sig_atomic_t pending = 0;
std::string final_path;
mode_t new_file_mode = 0644;
mode_t final_mode = 0644;

void remove_pending() {
    if (pending) {
        ::unlink(pending_path);
        pending = 0;
    }
}

extern "C" void remove_pending_and_reraise(int signal_number) {
    if (pending) ::unlink(pending_path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// `name` in the folder `directory`.
std::string in_directory(const std::string& directory, const std::string& name) {
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The most links followed in a row, as the system's own limit for a path.
constexpr int most_links = 40;

// Where the picture really goes: a symbolic link is written through to its
// target, as opening the name for writing would, also when the target does not
// exist yet (it is then created and the link stays). False with errno set when
// a link cannot be read or the links go round in a circle.
bool find_destination(const char* name, std::string& destination) {
    destination = name;
    for (int links = 0; links < most_links; ++links) {
        struct stat info {};
        if (::lstat(destination.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(destination.c_str(), target, sizeof target);
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string followed(target, static_cast<std::size_t>(length));
        destination = followed.front() == '/' ? followed : in_directory(directory_of(destination), followed);
    }
    errno = ELOOP;
    return false;
}

// Refuses what opening `name` for writing would refuse: a directory, or an
// existing file we may not write. Sets the mode the finished file gets: an
// existing file's own, or that of a newly created one.
bool may_replace(const std::string& name) {
    struct stat existing {};
    final_mode = new_file_mode;
    if (::stat(name.c_str(), &existing) != 0) return true;
    if (S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (::access(name.c_str(), W_OK) != 0) return false;
    final_mode = existing.st_mode & 07777;
    return true;
}

}  // namespace

void install_output_cleanup() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    new_file_mode = 0666 & ~mask;
    std::signal(SIGINT, remove_pending_and_reraise);
    std::signal(SIGTERM, remove_pending_and_reraise);
}

namespace {

status output_failure(int error) { return status::system_failure(status_code::output_failed, error); }

std::FILE* open_pending(const std::string& destination) {
    std::string temp = in_directory(directory_of(destination), ".rawvane-XXXXXX");
    if (temp.size() >= sizeof pending_path) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(pending_path, temp.c_str(), temp.size() + 1);
    int fd = ::mkstemp(pending_path);
    if (fd < 0) return nullptr;
    pending = 1;
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        int saved = errno;
        ::close(fd);
        remove_pending();
        errno = saved;
    }
    return stream;
}

// The error behind a failed output: the flush's own, or the one of the write
// that the writer found refused.
int output_error(std::FILE* stream, const status& written) {
    if (std::fflush(stream) != 0) return errno;
    if (!written.is_ok() && written.system_error() != 0) return written.system_error();
    if (std::ferror(stream) || !written.is_ok()) return EIO;
    return 0;
}

}  // namespace

status begin_output(const char* final_name, std::FILE*& stream) {
    std::string destination;
    const bool usable = find_destination(final_name, destination) && may_replace(destination);
    stream = usable ? open_pending(destination) : nullptr;
    if (!stream) return output_failure(errno);
    final_path = destination;
    return status::ok();
}

status finish_output(std::FILE* stream, const status& written) {
    int error = output_error(stream, written);
    if (!error && ::fchmod(::fileno(stream), final_mode) != 0) error = errno;
    if (std::fclose(stream) != 0 && !error) error = errno;
    if (!error && std::rename(pending_path, final_path.c_str()) != 0) error = errno;
    if (error) {
        remove_pending();
        return output_failure(error);
    }
    pending = 0;
    return status::ok();
}

void abandon_output(std::FILE* stream) {
    std::fclose(stream);
    remove_pending();
}

status finish_stdout(const status& written) {
    const int error = output_error(stdout, written);
    std::clearerr(stdout);
    return error == 0 ? status::ok() : output_failure(error);
}

}  // namespace rawvane
