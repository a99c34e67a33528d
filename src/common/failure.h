// Reporting of failures shared by every stage.
#pragma once

namespace rawvane {

// The system error printer: the text, a colon, a blank and the description of errno.
void print_system_error(const char* text);

// An allocation the conversion cannot do without failed: report and end the run with status 1.
[[noreturn]] void fail_allocation(const char* text);

// Work to do before any early exit (removing a half-written output).
void set_exit_cleanup(void (*cleanup)());

// A loader that finds the file's data cannot be decoded at all says why here;
// the driver then reports the file and skips it. Cleared by the driver for every file.
void reject_input(const char* reason);
const char* input_rejection();
void clear_input_rejection();

// A writer whose output library gave up marks the output as failed.
void mark_output_failed();
bool output_failed();
void clear_output_failed();

}  // namespace rawvane
