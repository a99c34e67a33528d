// Whether this build checks the bounds of heap blocks (AddressSanitizer): large
// buffers then come from the heap, where the sanitizer sees past their ends,
// instead of from mappings of their own, where it does not.
#pragma once

namespace rawvane {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool bounds_checked_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool bounds_checked_build = true;
#else
inline constexpr bool bounds_checked_build = false;
#endif
#else
inline constexpr bool bounds_checked_build = false;
#endif

}  // namespace rawvane
