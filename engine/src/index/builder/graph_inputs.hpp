#pragma once
#include <optional>
#include <span>

#include "index/import_resolution.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// BLAKE3 over everything the graph and the ranks of a build are derived from:
// each file's path, language and graph digest (file_cache.hpp: what the graph
// reads of its records and derivations) in file order, then each project file
// `markers` names with its text. Two builds with the same digest build the
// same graph, so a build may take the graph of an earlier one that had it,
// also when a file's text changed only where the graph does not look (a
// comment, a line that moves symbols without renaming them).
// Nothing when a file has no graph digest (a parse that ran out of time): its
// records are not those of its text, and a later build parses it again.
std::optional<ContentHash> graph_inputs_digest(const SymbolIndex& index,
                                               std::span<const std::optional<ContentHash>> graph_digests,
                                               std::span<const ImportMarker> markers);

}  // namespace tarvelline::index
