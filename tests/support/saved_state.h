// Tests change the conversion's global state and the settings read from the
// environment; these bring them back when the test is done.
#pragma once

#include <optional>
#include <string>

#include "common/state.h"

namespace rawvane::testing {

// `camera`, `options`, `image` and `image_copy` as they were on construction.
class saved_conversion_state {
public:
    saved_conversion_state() = default;
    ~saved_conversion_state();
    saved_conversion_state(const saved_conversion_state&) = delete;
    saved_conversion_state& operator=(const saved_conversion_state&) = delete;

private:
    camera_info camera_ = camera;
    conversion_options options_ = options;
    pixel* image_ = image;
    pixel* image_copy_ = image_copy;
};

// One environment variable as it was on construction, set or unset.
class saved_environment_variable {
public:
    explicit saved_environment_variable(const char* name);
    ~saved_environment_variable();
    saved_environment_variable(const saved_environment_variable&) = delete;
    saved_environment_variable& operator=(const saved_environment_variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

}  // namespace rawvane::testing
