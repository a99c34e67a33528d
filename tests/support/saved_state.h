// Tests change settings read from the environment; this brings one back when
// the test is done.
#pragma once

#include <optional>
#include <string>

namespace rawvane::testing {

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
