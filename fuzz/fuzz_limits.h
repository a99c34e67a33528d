// The limits the fuzz targets that read whole files work within, so that
// every input costs little under the sanitizers while each cap, loader,
// interpolation, colour path and writer is still reached.
#pragma once

#include <algorithm>
#include <cstdint>

#include "driver/load_limits.h"
#include "identify/walk_limits.h"

namespace rawvane {

// Caps a thirtieth of a run's or less, still several times what any camera
// or editor file needs: an input that fans out or loops reaches one after two
// thousand entries, not tens of thousands, and each is reached often.
inline constexpr walk_limits fuzz_walk_limits{16, 128, 2048, 1 << 14};

// 12 rows of the Nikons, 19 of the PowerShot 600: the conversion target's
// seeds hold as many rows as it loads.
inline constexpr load_limits fuzz_load_limits{16 * 1024};

// The rows of a picture `width` pixels wide that the conversion target loads.
constexpr int fuzz_rows_loaded(int width) {
    return static_cast<int>(std::max<std::int64_t>(fuzz_load_limits.max_pixels / width, load_limits::least_rows_kept));
}

}  // namespace rawvane
