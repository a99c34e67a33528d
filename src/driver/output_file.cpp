#include "driver/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/pending_files.h"

namespace rawvane {

namespace {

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
// existing file's own, or `new_file_mode` for a newly created one.
bool may_replace(const std::string& name, mode_t new_file_mode, mode_t& final_mode) {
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

// The error behind a failed output: the flush's own, or the one of the write
// that the writer found refused.
int output_error(std::FILE* stream, const status& written) {
    if (std::fflush(stream) != 0) return errno;
    if (!written.is_ok() && written.system_error() != 0) return written.system_error();
    if (std::ferror(stream) || !written.is_ok()) return EIO;
    return 0;
}

status output_failure(int error) { return status::system_failure(status_code::output_failed, error); }

}  // namespace

mode_t mode_for_new_files() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string landing_path(const char* final_name) {
    std::string destination;
    if (!find_destination(final_name, destination)) return {};
    char folder[PATH_MAX];
    if (!::realpath(directory_of(destination).c_str(), folder)) return {};
    const std::size_t slash = destination.rfind('/');
    return in_directory(folder, slash == std::string::npos ? destination : destination.substr(slash + 1));
}

status begin_output(const char* final_name, mode_t new_file_mode, output_file& output) {
    if (!find_destination(final_name, output.destination) ||
        !may_replace(output.destination, new_file_mode, output.final_mode))
        return output_failure(errno);
    const int descriptor =
        create_pending(in_directory(directory_of(output.destination), ".rawvane-XXXXXX"), output.pending_slot);
    if (descriptor < 0) return output_failure(errno);
    output.stream = ::fdopen(descriptor, "wb");
    if (!output.stream) {
        const int error = errno;
        ::close(descriptor);
        remove_pending(output.pending_slot);
        return output_failure(error);
    }
    return status::ok();
}

status close_output(output_file& output, const status& written) {
    int error = output_error(output.stream, written);
    if (!error && ::fchmod(::fileno(output.stream), output.final_mode) != 0) error = errno;
    if (std::fclose(output.stream) != 0 && !error) error = errno;
    output.stream = nullptr;
    if (error) {
        remove_pending(output.pending_slot);
        return output_failure(error);
    }
    return status::ok();
}

status place_output(output_file& output) {
    if (!rename_pending(output.pending_slot, output.destination.c_str())) {
        const int error = errno;
        remove_pending(output.pending_slot);
        return output_failure(error);
    }
    return status::ok();
}

void abandon_closed_output(const output_file& output) { remove_pending(output.pending_slot); }

void abandon_output(output_file& output) {
    std::fclose(output.stream);
    output.stream = nullptr;
    remove_pending(output.pending_slot);
}

status finish_stream(std::FILE* stream, const status& written) {
    const int error = output_error(stream, written);
    std::clearerr(stream);
    return error == 0 ? status::ok() : output_failure(error);
}

}  // namespace rawvane
