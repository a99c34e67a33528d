// Temporary files that are not yet renamed into place. A signal that ends the
// program, a fault of the program's own among them, removes every one of them
// first. Several may be pending at once, from several threads.
//
// Each step that creates, renames or removes one is a whole as far as the
// clean-up can tell: a signal is held off in the thread taking the step, and
// the clean-up, wherever it runs, waits for the steps of other threads to
// finish, so that it never misses a file just created nor removes a name
// that is no longer ours.
#pragma once

#include <string>

namespace rawvane {

// Installs the handlers of the signals that end the program (those that are not
// ignored: a shell starts background jobs with SIGINT ignored), and of the
// program's faults, each of which then goes on to the handler it had before.
// Call once at start, before any input's mapping is watched: a read error of a
// watched mapping is no fault, and its handler must come after this one.
void install_pending_cleanup();

// Creates a new file from `pattern`, which ends in "XXXXXX" as for mkstemp,
// and registers it. Returns its descriptor and sets `slot`, or returns -1 with errno set.
int create_pending(const std::string& pattern, int& slot);

// Renames the file of `slot` to `final_path`, or removes it, and forgets it.
// Renaming returns false with errno set, the file still pending.
bool rename_pending(int slot, const char* final_path);
void remove_pending(int slot);

}  // namespace rawvane
