/*
 * Holds process-wide failure state: a cleanup hook for early exit, a rejection reason and an
 * output flag.
 */
#include "common/failure.h"

#include <cstdio>
#include <cstdlib>

namespace rawvane {

namespace {
void (*exit_cleanup)() = nullptr;
const char* rejection = nullptr;
bool output_failure = false;
}  // namespace

void print_system_error(const char* text) { std::perror(text); }

void fail_allocation(const char* text) {
    // Printed before the cleanup runs, since its calls could change errno.
    print_system_error(text);
    if (exit_cleanup) exit_cleanup();
    std::exit(1);
}

void set_exit_cleanup(void (*cleanup)()) { exit_cleanup = cleanup; }

void reject_input(const char* reason) {
    // The first reason stands until cleared; only the pointer is kept, so the text must outlive
    // it.
    if (!rejection) rejection = reason;
}
const char* input_rejection() { return rejection; }
void clear_input_rejection() { rejection = nullptr; }

void mark_output_failed() { output_failure = true; }
bool output_failed() { return output_failure; }
void clear_output_failed() { output_failure = false; }

}  // namespace rawvane
