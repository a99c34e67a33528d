// Placeholder until this stage is built.
#include "process/color.h"
namespace rawvane { void compute_cmyg_matrix() {} void pixel_to_rgb(rgb_value& out, const std::uint16_t*) { out = {}; } }
