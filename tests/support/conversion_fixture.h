// A test with a conversion of its own: `job`, and the `options` and `speed`
// settings it runs under, fresh for every test.
#pragma once

#include <gtest/gtest.h>

#include "support/conversion_under_test.h"

namespace rawvane::testing {

class conversion_fixture : public ::testing::Test, protected conversion_under_test {};

// The same for a suite of parameterised tests.
template <typename Parameter>
class conversion_fixture_with_param : public conversion_fixture, public ::testing::WithParamInterface<Parameter> {};

}  // namespace rawvane::testing
