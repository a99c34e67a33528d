// Caps that make every container walk end, whatever the file claims, after a
// small, fixed amount of work; and what a walk counts against them.
//
// Each cap leaves at least a hundred times the room that any camera or editor
// file needs. A file that reaches one is damaged or made to stall the walk, and
// the walk gives up rather than spend more time on it than on a whole file.
#pragma once

#include <cstdint>

namespace rawvane {

// The defaults hold for a run; fuzz harnesses and tests may pass tighter ones.
struct walk_limits {
    // CIFF blocks open inside each other. Camera files nest three deep and
    // editors add no levels; the cap also bounds the walk's recursion.
    int max_depth = 512;
    // Directories (CIFF blocks or IFDs) visited in one file. Camera files hold
    // fewer than ten, an editor that adds previews or notes a few more: well
    // under 40. Sub-directories that fan out to shared blocks and chains of
    // IFDs that run through a whole file are stopped long before they cost
    // more than a camera file's walk a few hundred times over.
    int max_directories = 4096;
    // Directory entries read in one file, over all its directories. Camera
    // files hold one or two hundred, and an editor's additions keep them well
    // under 500. A 16-bit count per directory claims up to 65,535 each, so
    // this cap, not the directory cap, is what bounds a walk through
    // directories that overlap or fan out.
    int max_entries = 1 << 16;
    // Bytes looked at for the end of maker strings, and copied by model reads
    // (64 bytes each). A camera file names its model once, a maker word and a
    // model read: under a hundred bytes. No byte is scanned twice in a walk,
    // so only a file with a very long maker string or many thousands of model
    // entries comes near this.
    std::int64_t max_scanned_bytes = 1 << 20;
};

// The work one walk did, counted against its limits.
struct walk_report {
    std::int64_t directories = 0;
    std::int64_t entries = 0;
    std::int64_t scanned_bytes = 0;
    // A cap ended the walk, or kept it out of a block nested too deep.
    bool cut_short = false;
};

}  // namespace rawvane
