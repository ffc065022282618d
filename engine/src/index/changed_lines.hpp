#pragma once
#include <cstdint>
#include <vector>

#include "git/unified_diff.hpp"
#include "index/innermost_spans.hpp"

namespace tarvelline::index {

// The lines one file's hunks change, in new-side numbers. A run of changed
// lines (added or removed lines between two context lines) that adds any line
// changes its added lines; a run that only removes lines changes no line of the
// new side but the point between the new lines around it. Context lines change
// nothing, so a symbol that only meets a hunk's context is not changed.
struct ChangedLines {
    std::vector<LineRange> added;  // runs of added lines, ascending
    // Removal points p, ascending: lines were removed between new lines p and p + 1
    // (p is 0 for lines removed before the first line).
    std::vector<std::uint32_t> removal_points;
    // The old-side lines each removal point took away, one range per point.
    std::vector<LineRange> removed_old;
    bool has_new_side = false;  // some hunk has new-side lines (a new count above 0)
};

// The symbols that held the lines one pure removal took away, as the old side
// shows them, given by their positions among the file's symbols.
struct RemovalOwners {
    // Every symbol whose old span held a removed line, ascending.
    std::vector<std::uint32_t> holding;
    // The innermost symbol of each removed line, in line order, each once; a line
    // whose innermost old symbol is gone counts for the nearest one around it that
    // remains.
    std::vector<std::uint32_t> innermost;
};

// Adds what `hunk` changes to `out`; hunks of one file are added in order.
void add_hunk_changes(const git::DiffHunk& hunk, ChangedLines& out);

}  // namespace tarvelline::index
