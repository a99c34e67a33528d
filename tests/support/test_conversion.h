// The conversion that the unit tests drive the program's stages on, under the
// names those stages give its parts. Tests that change it put it back as they
// found it (saved_state.h); tests that need conversions of their own build them.
#pragma once

#include "common/conversion.h"

namespace rawvane::testing {

struct test_state {
    conversion_options options;
    // Tests that change the speed settings in the environment read them again.
    speed_settings speed = speed_settings::from_environment();
    conversion job{options, speed};
};

test_state& shared_test_state();

}  // namespace rawvane::testing

namespace rawvane {

inline conversion& job = testing::shared_test_state().job;
inline conversion_options& options = testing::shared_test_state().options;
inline speed_settings& speed = testing::shared_test_state().speed;
inline camera_info& camera = job.camera;
inline pixel*& image = job.image;
inline input_stream& input_file = job.input;

}  // namespace rawvane
