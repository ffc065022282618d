/*
 * Sorts the functions of one name by where their object is defined. For objects held by a
 * function's own variable, it keeps a per-file, start-sorted list of scopes with two segment trees
 * over their end lines, so nesting queries need not scan every scope. The constructor fills every
 * list in one pass, then builds both trees. nesting narrows to the file by binary search and calls
 * report twice: once for enclosing scopes, once for enclosed ones.
 */
#include "index/builder/object_members.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace tarvelline::index {

ObjectMembers::ObjectMembers(const SymbolIndex& index, std::span<const std::uint32_t> ids,
                             std::span<const model::ObjectScope> scopes)
    : all_(ids.begin(), ids.end()) {
    // ids and scopes are read by position, so scopes must be at least as long as ids.
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const std::uint32_t id = ids[k];
        const model::ObjectScope& scope = scopes[k];
        // Non-local objects go only to top_ or inner_; they get no scope entry and never come out
        // of nesting.
        if (!scope.local) {
            (scope.at_top_level() ? top_ : inner_).push_back(id);
            continue;
        }
        const std::uint32_t file = index.symbols[id].file_id;
        // A new FileRun starts whenever the file differs from the previous local one, so a file
        // whose local ids do not arrive together gets more than one run.
        if (local_files_.empty() || local_files_.back().file != file) {
            const auto at = static_cast<std::uint32_t>(local_.size());
            local_files_.push_back({file, at, at});
        }
        local_.push_back(id);
        local_files_.back().end = static_cast<std::uint32_t>(local_.size());
        if (scope.at_top_level()) local_top_.push_back(id);
        scoped_.push_back({file, scope.start_line, scope.end_line, id});
    }
    // Ordered by file, start line, then id, so one file's scopes are contiguous and
    // partition_point can cut them by start line.
    std::sort(scoped_.begin(), scoped_.end(), [](const Scoped& a, const Scoped& b) {
        return a.file != b.file ? a.file < b.file : a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    if (scoped_.empty()) return;
    // Leaves are padded to a power of two: 5 scopes give 8 leaves. The padded leaves lie beyond
    // scoped_.size() and so outside any queried range.
    leaves_ = std::bit_ceil(scoped_.size());
    max_end_.assign(2 * leaves_, 0);
    min_end_.assign(2 * leaves_, std::numeric_limits<std::uint32_t>::max());
    for (std::size_t k = 0; k < scoped_.size(); ++k) max_end_[leaves_ + k] = min_end_[leaves_ + k] = scoped_[k].end;
    // Each inner node holds the max and min end of its two children, filled bottom up to the root
    // at node 1; index 0 is unused.
    for (std::size_t node = leaves_ - 1; node > 0; --node) {
        max_end_[node] = std::max(max_end_[2 * node], max_end_[2 * node + 1]);
        min_end_[node] = std::min(min_end_[2 * node], min_end_[2 * node + 1]);
    }
}

void ObjectMembers::nesting(std::uint32_t file, const LineSpan& span, std::vector<std::uint32_t>& out) const {
    out.clear();
    const auto lo = std::partition_point(scoped_.begin(), scoped_.end(), [&](const Scoped& s) { return s.file < file; });
    const auto hi = std::partition_point(lo, scoped_.end(), [&](const Scoped& s) { return s.file == file; });
    // starts_by closes the scopes starting on or before the span's first line; starts_from opens
    // those starting on or after it, both within the file's run.
    const auto starts_by = std::partition_point(lo, hi, [&](const Scoped& s) { return s.start <= span.start_line; });
    const auto starts_from = std::partition_point(lo, hi, [&](const Scoped& s) { return s.start < span.start_line; });
    const auto index_of = [&](auto it) { return static_cast<std::size_t>(it - scoped_.begin()); };
    // Scopes holding the lines: begin by them and end after them.
    report(index_of(lo), index_of(starts_by), span.end_line, true, out);
    // Scopes within the lines: begin from them and end by them.
    report(index_of(starts_from), index_of(hi), span.end_line, false, out);
    // A scope that starts on the span's first line and ends on its last is found by both queries;
    // sort and unique drop the repeat and give ascending ids.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void ObjectMembers::report(std::size_t lo, std::size_t hi, std::uint32_t bound, bool at_least,
                           std::vector<std::uint32_t>& out) const {
    if (lo >= hi) return;
    const std::vector<std::uint32_t>& extreme = at_least ? max_end_ : min_end_;
    const auto passes = [&](std::uint32_t end) { return at_least ? end >= bound : end <= bound; };
    struct Node {
        std::size_t node;
        std::size_t first;
        std::size_t last;  // the node covers leaves [first, last)
    };
    // Depth first, one pending sibling per level: a tree of at most 2^64
    // leaves never holds more than 65 nodes here.
    std::array<Node, 66> stack;
    std::size_t size = 0;
    stack[size++] = {1, 0, leaves_};
    while (size > 0) {
        const Node at = stack[--size];
        // A subtree is pruned when it lies wholly outside [lo, hi) or its extreme end fails the
        // bound, since no leaf below can then pass: with at_least and bound 40, a node whose max
        // end is 30 is skipped.
        if (at.last <= lo || hi <= at.first || !passes(extreme[at.node])) continue;
        if (at.last - at.first == 1) {
            out.push_back(scoped_[at.first].id);
            continue;
        }
        const std::size_t middle = at.first + (at.last - at.first) / 2;
        // The right child is pushed first so the left is popped first, visiting leaves in scoped_
        // order.
        stack[size++] = {2 * at.node + 1, middle, at.last};
        stack[size++] = {2 * at.node, at.first, middle};
    }
}

}  // namespace tarvelline::index
