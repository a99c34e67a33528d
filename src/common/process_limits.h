// The threads a pool may start where the system limits how many processes a
// user or a control group may have: each thread counts as one, and the task
// library ends the process when the system refuses it a thread.
#pragma once

namespace rawvane {

// How many of `wanted` more threads the process may start now, 0 to `wanted`.
// Where no limit comes near, that is all of them, and none is started to find
// out; otherwise as many as the system lets it start and hold at once, found
// by starting them and letting them end again.
int threads_the_process_limits_allow(int wanted);

}  // namespace rawvane
