// The loop shared by the uncompressed loaders: fixed-size row records, read
// one after the other from the current position of `input_file`, each
// unpacked into one sensor row whose right end may be masked from light.
#pragma once

#include <cstddef>

#include "common/conversion.h"
#include "common/status.h"
#include "decode/ten_byte_groups.h"

namespace rawvane {

// The longest record of any camera that uses these loaders (Pro70).
constexpr std::size_t largest_row_record = 1940;

struct row_record_format {
    std::size_t bytes_per_row;
    int samples_per_row;
    // The masked columns (from `width` to the end of the row) give the black level.
    bool estimates_black;
    group_unpacker unpack;
};

// Image row that the record numbered `record` (from 0) belongs to, in an image of `height` rows.
using row_order = int (*)(int record, int height);

// Reads `camera.height` records from the current position of the input into
// `image` on the 14-bit scale; with `estimates_black`, leaves the average
// masked sample (x 16) in `camera.black`. Bytes missing at the end of a short
// file read as zero.
status load_row_records(conversion& job, const row_record_format& format, row_order image_row);

}  // namespace rawvane
