// A picture converted in bands on several threads, each band's rows written at
// their place in the output file by the thread that converted them: no thread
// waits for another to write, as they do where one thread hands every row on
// in order (`convert_in_chunks`, the plain twin). Only a regular file that is
// not opened for appending, and is not standard output, takes rows out of order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "common/conversion.h"
#include "common/status.h"

namespace rawvane {

// Whether `out` takes rows written at their place.
bool takes_rows_in_place(std::FILE* out);

// Converts every picture row y with `fill(y, row)` into `row_bytes` bytes and
// writes it at the stream's position plus y rows. The stream is flushed first,
// and left after the picture, as writing the rows in order would leave it. A
// failed write comes back as an output failure with the system's error; when
// the buffers cannot be allocated, the allocation's failure named `failure_text`.
// `bands` becomes the number of bands written.
status convert_rows_in_place(const conversion& job, std::size_t row_bytes, const char* failure_text,
                             const std::function<void(int y, std::uint8_t* row)>& fill, std::FILE* out, int& bands);

}  // namespace rawvane
