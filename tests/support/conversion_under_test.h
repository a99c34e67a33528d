// A conversion of a test's or a benchmark's own, with the options and speed
// settings it runs under, which its owner may change as it likes: nothing of it
// is shared with another.
#pragma once

#include "common/conversion.h"

namespace rawvane::testing {

struct conversion_under_test {
    conversion_options options;
    speed_settings speed = speed_settings::from_environment();
    conversion job{options, speed};
};

}  // namespace rawvane::testing
