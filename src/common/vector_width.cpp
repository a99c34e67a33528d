/*
 * Decides at run time whether AVX2 loops may run; the exact setting "0" turns them off.
 */
#include "common/vector_width.h"

#include <cstdlib>
#include <cstring>

namespace rawvane {

bool wide_vectors() {
    const char* setting = std::getenv("RAWVANE_SIMD");
    if (setting && std::strcmp(setting, "0") == 0) return false;
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace rawvane
