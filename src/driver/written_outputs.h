// The outputs this run has written, so that a later file of the run whose
// output would be the same is refused instead of replacing an earlier picture.
#pragma once

#include <set>
#include <string>
#include <sys/types.h>
#include <utility>

namespace rawvane {

class written_outputs {
public:
    // Whether an earlier file of this run wrote the output `name`, under this
    // name or another one of the same file.
    bool holds(const char* name) const;
    // Notes the output `name` once it is in place.
    void add(const char* name);

private:
    std::set<std::string> paths_;                  // as `landing_path` gives them
    std::set<std::pair<dev_t, ino_t>> files_;      // the written files themselves
};

}  // namespace rawvane
