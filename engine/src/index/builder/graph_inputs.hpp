#pragma once
#include <optional>
#include <span>

#include "index/import_resolution.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// BLAKE3 over everything the graph and the ranks of a build are derived from:
// each file's path, language, content hash and entry digest (file_cache.hpp:
// its records and derivations) in file order, then each project file
// `markers` names with its text. Two builds with the same digest build the
// same graph, so a build may take the graph of an earlier one that had it.
// Nothing when a file has no entry digest (a parse that ran out of time): its
// records are not those of its text, and a later build parses it again.
std::optional<ContentHash> graph_inputs_digest(const SymbolIndex& index,
                                               std::span<const std::optional<ContentHash>> entry_digests,
                                               std::span<const ImportMarker> markers);

}  // namespace tarvelline::index
