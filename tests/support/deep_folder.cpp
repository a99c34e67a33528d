/*
 * Makes a chain of nested folders and works in the deepest one, holding an open descriptor for
 * each level so that calls below the base pass just one short name. levels_[0] is the base and
 * levels_[i + 1] the folder named components_[i]; the destructor relies on that pairing to remove
 * folders from the deepest up.
 */
#include "support/deep_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace rawvane::testing {

namespace {

// Below the longest name a folder may have.
constexpr std::size_t component_length = 200;

std::vector<std::string> entries_of(int folder) {
    std::vector<std::string> found;
    // closedir also closes the descriptor it was given, so the listing gets a duplicate and the
    // one in levels_ stays open.
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing) return found;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") found.push_back(name);
    }
    ::closedir(listing);
    return found;
}

}  // namespace

std::string folder_path_of_length(std::size_t length) {
    std::string path;
    while (length - path.size() > component_length + 1) path += std::string(component_length, 'd') + "/";
    // The strict comparison above leaves at least one character for the last name: 500 becomes
    // names of 200, 200 and 98 characters with two slashes between them.
    return path + std::string(length - path.size(), 'd');
}

deep_folder::deep_folder(const std::filesystem::path& base, const std::string& relative) {
    levels_.push_back(::open(base.c_str(), O_RDONLY | O_DIRECTORY));
    for (std::size_t from = 0; from < relative.size();) {
        std::size_t slash = relative.find('/', from);
        if (slash == std::string::npos) slash = relative.size();
        components_.push_back(relative.substr(from, slash - from));
        from = slash + 1;
        ::mkdirat(levels_.back(), components_.back().c_str(), 0755);
        // The result of mkdirat is not looked at: a folder that already exists is opened like a
        // new one, and a failed creation shows here as a negative descriptor.
        levels_.push_back(::openat(levels_.back(), components_.back().c_str(), O_RDONLY | O_DIRECTORY));
        if (levels_.back() < 0) throw std::runtime_error("cannot make " + components_.back());
    }
}

deep_folder::~deep_folder() {
    // Stops at level 1, since the base was not made here and is only closed.
    for (std::size_t level = levels_.size(); level-- > 1;) {
        for (const std::string& name : entries_of(levels_[level])) ::unlinkat(levels_[level], name.c_str(), 0);
        ::close(levels_[level]);
        ::unlinkat(levels_[level - 1], components_[level - 1].c_str(), AT_REMOVEDIR);
    }
    ::close(levels_[0]);
}

void deep_folder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const int file = ::openat(levels_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write " + name);
    ::close(file);
}

std::string deep_folder::read(const std::string& name) const {
    std::string content;
    const int file = ::openat(levels_.back(), name.c_str(), O_RDONLY);
    if (file < 0) return content;
    char buffer[65536];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) content.append(buffer, static_cast<std::size_t>(got));
    ::close(file);
    return content;
}

std::vector<std::string> deep_folder::names() const { return entries_of(levels_.back()); }

}  // namespace rawvane::testing
