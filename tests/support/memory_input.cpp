/*
 * Opens the job's input on the held bytes and closes it on destruction, so the job must outlive
 * this object.
 */
#include "support/memory_input.h"

namespace rawvane::testing {

memory_input::memory_input(conversion& job, std::vector<std::uint8_t> bytes, bool ff_stuffing)
    : job_(job), bytes_(std::move(bytes)), bits(job.input, ff_stuffing) {
    job_.camera.ff_stuffing = ff_stuffing ? 1 : 0;
    job_.input.open_memory(bytes_);
}

memory_input::~memory_input() { job_.input.close(); }

}  // namespace rawvane::testing
