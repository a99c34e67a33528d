// Reads of a mapped file that the system cannot serve: a page of a damaged
// card, or past the end of a file cut shorter while it is read. Each raises
// SIGBUS, which would end the whole run; on a watched mapping the page and the
// rest of the mapping read as zeros instead, and the mapping is marked failed,
// so that its reader can report the file and go on with the next one.
#pragma once

#include <cstddef>

namespace rawvane {

// Watches the `length` bytes mapped at `start` from here on; the watch's
// number, or -1 where every watch is taken.
int watch_mapping(const void* start, std::size_t length);

// Whether a read of watch `watch`'s mapping has failed since it was watched.
bool mapping_read_failed(int watch);

// Stops watch `watch`, before its mapping is unmapped.
void stop_watching(int watch);

}  // namespace rawvane
