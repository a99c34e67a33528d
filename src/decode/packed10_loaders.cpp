// PowerShot A5, A50 and Pro70: rows of 10-bit samples in 10-byte groups,
// stored top row first. The members differ only in row length and in
// whether the sensor has masked columns to estimate black from.
#include "decode/loaders.h"
#include "decode/row_records.h"

namespace rawvane {

namespace {

constexpr row_record_format packed10_member(std::size_t bytes_per_row, int samples_per_row,
                                            bool estimates_black) {
    return {bytes_per_row, samples_per_row, estimates_black, unpack_packed10_group};
}

constexpr row_record_format a5 = packed10_member(1240, 992, true);
constexpr row_record_format a50 = packed10_member(1650, 1320, true);
// The Pro70 image spans the whole row: no masked columns, black stays 0.
constexpr row_record_format pro70 = packed10_member(1940, 1552, false);

constexpr bool fits(const row_record_format& member) {
    return member.bytes_per_row <= largest_row_record &&
           member.bytes_per_row / group_bytes * group_samples ==
               static_cast<std::size_t>(member.samples_per_row);
}
static_assert(fits(a5) && fits(a50) && fits(pro70));

int top_down(int record, int) { return record; }

}  // namespace

status a5_read_crw(conversion& job) { return load_row_records(job, a5, top_down); }
status a50_read_crw(conversion& job) { return load_row_records(job, a50, top_down); }
status pro70_read_crw(conversion& job) { return load_row_records(job, pro70, top_down); }

}  // namespace rawvane
