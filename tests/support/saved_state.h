// Tests change settings read from the environment; this brings one back when
// the test is done.
#pragma once

#include <optional>
#include <sched.h>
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

// The calling thread's CPU affinity as it was on construction, which taskset
// sets the same way and programs the thread starts inherit.
class saved_affinity {
public:
    saved_affinity() { ::sched_getaffinity(0, sizeof saved_, &saved_); }
    ~saved_affinity() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
    saved_affinity(const saved_affinity&) = delete;
    saved_affinity& operator=(const saved_affinity&) = delete;
    const cpu_set_t& processors() const { return saved_; }

private:
    cpu_set_t saved_;
};

}  // namespace rawvane::testing
