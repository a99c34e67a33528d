/*
 * Recognises an output already written in this run, both by its landing path and by device and
 * inode, so a hard link or another spelling of the name is also found.
 */
#include "driver/written_outputs.h"

#include <sys/stat.h>

#include "driver/output_file.h"

namespace rawvane {

bool written_outputs::holds(const char* name) const {
    const std::string path = landing_path(name);
    if (!path.empty() && paths_.contains(path)) return true;
    struct stat existing {};
    // A name that `stat` cannot resolve, such as an output not yet created, counts as not held.
    return ::stat(name, &existing) == 0 && files_.contains({existing.st_dev, existing.st_ino});
}

void written_outputs::add(const char* name) {
    if (std::string path = landing_path(name); !path.empty()) paths_.insert(std::move(path));
    struct stat written {};
    if (::stat(name, &written) == 0) files_.insert({written.st_dev, written.st_ino});
}

}  // namespace rawvane
