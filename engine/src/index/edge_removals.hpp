#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "git/repo.hpp"
#include "index/changed_lines.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// One changed file of a diff, with the lines its hunks change.
struct RemovalSite {
    std::string_view path;                     // the file's path in the hunks (its new path)
    std::optional<std::string_view> old_path;  // its old path when it was renamed
    std::span<const IndexSymbol> symbols;      // its indexed symbols, in index order
    IndexLanguage language = IndexLanguage::Unknown;
    const ChangedLines* changed = nullptr;
};

// The index holds only the new side, where lines removed at a symbol's edge
// (the end of a Python function, the head of a function, a whole function
// between two) leave no trace of the symbol that held them. For each site, the
// owners of its removals at an edge (removals_at_edges), read from its old side
// (owners_from_old_side), parallel to its removal points; an empty list when it
// has no such removal, no new side (an emptied file) or its old side cannot be had, so that its removals count
// as before, for the symbols holding the new lines around them.
// The old sides come from one run of `git diff` with the whole files as context
// and the same revisions as the hunks (`revisions`: the two of the diff, or
// "HEAD" alone for the working tree), over the paths of the sites that need it;
// no git runs when none does. A failing run, or output that is not UTF-8, is
// dropped like a failing hunk run.
std::vector<std::vector<std::optional<RemovalOwners>>> owners_of_edge_removals(const git::GitRepo& repo,
                                                                               std::span<const std::string> revisions,
                                                                               std::span<const RemovalSite> sites);

}  // namespace tarvelline::index
