/*
 * Assembles the name in a growing string and copies it to the caller's fixed array only when it
 * fits.
 */
#include "driver/output_name.h"

#include <cstring>
#include <string>

namespace rawvane {

bool make_output_name(const char* input_path, const char* extension, const char* directory,
                      output_name_text& output_name) {
    const char* last_component = std::strrchr(input_path, '/');
    last_component = last_component ? last_component + 1 : input_path;
    // Only the last component is searched, so "a.b/c" keeps its folder's dot and just gains the
    // extension.
    const char* dot = std::strrchr(last_component, '.');
    const char* kept_from = directory ? last_component : input_path;
    std::string name;
    if (directory) {
        name = directory;
        // An empty directory gets no slash, which would make the name absolute.
        if (!name.empty() && name.back() != '/') name += '/';
    }
    name.append(kept_from, dot ? dot : kept_from + std::strlen(kept_from));
    name += extension;
    if (name.size() >= output_name_size) {
        output_name[0] = '\0';
        return false;
    }
    std::memcpy(output_name, name.c_str(), name.size() + 1);
    return true;
}

}  // namespace rawvane
