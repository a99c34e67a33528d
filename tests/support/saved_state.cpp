#include "saved_state.h"

#include <cstdlib>

namespace rawvane::testing {

saved_conversion_state::~saved_conversion_state() {
    camera = camera_;
    options = options_;
    speed = speed_;
    image = image_;
}

saved_environment_variable::saved_environment_variable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
}

saved_environment_variable::~saved_environment_variable() {
    if (value_)
        setenv(name_, value_->c_str(), 1);
    else
        unsetenv(name_);
    speed = speed_settings::from_environment();
}

void set_speed_variable(const char* name, const char* value) {
    setenv(name, value, 1);
    speed = speed_settings::from_environment();
}

}  // namespace rawvane::testing
