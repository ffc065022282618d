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
    bool has_new_side = false;  // some hunk has new-side lines (a new count above 0)
};

// Adds what `hunk` changes to `out`; hunks of one file are added in order.
void add_hunk_changes(const git::DiffHunk& hunk, ChangedLines& out);

}  // namespace tarvelline::index
