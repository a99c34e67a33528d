// The program: options, then each file argument through the conversion pipeline.
#pragma once

namespace rawvane {

// Returns the exit status.
int run(int argc, char** argv);

}  // namespace rawvane
