// Container walkers: collect the model, sensor size, decoder table and
// sub-IFD offset from a CIFF heap or a TIFF IFD chain. They report nothing.
#pragma once

#include <cstdint>

#include "common/conversion.h"
#include "identify/walk_limits.h"

namespace rawvane {

// Walks the CIFF block of `length` bytes at `start`, and depth first every sub-directory in it.
walk_report parse_ciff(conversion& job, const walk_limits& limits, std::int32_t start, std::int32_t length);

// Walks the chain of IFDs from the TIFF header.
walk_report parse_tiff(conversion& job, const walk_limits& limits);

}  // namespace rawvane
