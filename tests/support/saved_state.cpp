/*
 * Copies a variable's value on construction and restores or unsets it on destruction.
 */
#include "saved_state.h"

#include <cstdlib>

namespace rawvane::testing {

// The name is kept as a pointer and must outlive this object.
saved_environment_variable::saved_environment_variable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
}

saved_environment_variable::~saved_environment_variable() {
    if (value_)
        setenv(name_, value_->c_str(), 1);
    else
        unsetenv(name_);
}

}  // namespace rawvane::testing
