// Caps that make every container walk end, whatever the file claims.
#pragma once

#include <cstdint>

namespace rawvane {

struct walk_limits {
    // Camera files nest CIFF directories three deep; the cap sits far above
    // that and only stops recursion that would otherwise exhaust the stack.
    int max_depth = 256;
    // Directories (CIFF blocks or IFDs) visited in one file. Camera files hold
    // a handful; the cap stops sub-directories that fan out to the same blocks
    // while leaving room for any file a camera or an editor could write.
    int max_directories = 1 << 16;
    // Directory entries read in one file, over all directories. Camera files
    // hold a few hundred; a 16-bit count per directory could claim billions
    // through fanned-out sub-directories.
    int max_entries = 1 << 24;
    // Bytes scanned for the end of maker strings in one file. The maker is a
    // short word; many entries pointing into a long run without a zero byte
    // would otherwise rescan the file once per entry.
    std::int64_t max_scanned_bytes = std::int64_t{1} << 28;
};

// Fuzz harnesses may tighten these.
extern walk_limits walker_limits;

}  // namespace rawvane
