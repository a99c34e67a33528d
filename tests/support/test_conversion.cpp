/*
 * Builds the shared state on first use, whichever file's initialisers ask first.
 */
#include "support/test_conversion.h"

namespace rawvane::testing {

test_state& shared_test_state() {
    static test_state state;
    return state;
}

}  // namespace rawvane::testing
