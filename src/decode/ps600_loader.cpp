// PowerShot 600: rows of 896 10-bit samples in 10-byte blocks (high bytes
// and shared low-bit bytes), stored interlaced: every even row top down,
// then every odd row.
#include "decode/loaders.h"
#include "decode/row_records.h"

namespace rawvane {

namespace {

constexpr row_record_format ps600 = {1120, 896, true, unpack_ps600_block};
static_assert(ps600.bytes_per_row <= largest_row_record);

int interlaced(int record, int height) {
    int even_rows = height / 2 + height % 2;
    return record < even_rows ? 2 * record : 2 * (record - even_rows) + 1;
}

}  // namespace

status ps600_read_crw(conversion& job) { return load_row_records(job, ps600, interlaced); }

}  // namespace rawvane
