#include "driver/output_name.h"

#include <cstring>

namespace rawvane {

char output_name[output_name_size];

bool make_output_name(const char* input_path, const char* extension) {
    const char* last_component = std::strrchr(input_path, '/');
    last_component = last_component ? last_component + 1 : input_path;
    const char* dot = std::strrchr(last_component, '.');
    std::size_t kept = dot ? static_cast<std::size_t>(dot - input_path) : std::strlen(input_path);
    std::size_t extension_length = std::strlen(extension);
    if (kept + extension_length >= output_name_size) {
        output_name[0] = '\0';
        return false;
    }
    std::memcpy(output_name, input_path, kept);
    std::memcpy(output_name + kept, extension, extension_length + 1);
    return true;
}

}  // namespace rawvane
