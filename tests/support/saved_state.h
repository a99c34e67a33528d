// Tests change the shared test conversion and the settings read from the
// environment; these bring them back when the test is done.
#pragma once

#include <optional>
#include <string>

#include "support/test_conversion.h"

namespace rawvane::testing {

// `camera`, `options`, `speed` and `image` as they were on construction.
class saved_conversion_state {
public:
    saved_conversion_state() = default;
    ~saved_conversion_state();
    saved_conversion_state(const saved_conversion_state&) = delete;
    saved_conversion_state& operator=(const saved_conversion_state&) = delete;

private:
    camera_info camera_ = camera;
    conversion_options options_ = options;
    speed_settings speed_ = speed;
    pixel* image_ = image;
};

// One environment variable as it was on construction, set or unset; the speed
// settings are read again from the environment as it is put back.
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

// Sets an environment variable and reads the speed settings again.
void set_speed_variable(const char* name, const char* value);

}  // namespace rawvane::testing
