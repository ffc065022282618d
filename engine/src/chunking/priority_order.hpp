#pragma once
#include <string_view>
#include <vector>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// How central a file looks from its path alone, after full lower-casing; the
// first matching rule decides: "src/" or "lib/" with "main", "index" or "app"
// 1.0; "src/" or "lib/" 0.8; ending in .json, .yaml or .toml 0.6; "test" or
// "spec" 0.3; "doc" or ending in .md 0.2; anything else 0.5.
double path_priority_score(std::string_view path);

// The mean path score of each chunk's files (0.0 for a chunk without files).
std::vector<double> chunk_priority_scores(const std::vector<Chunk>& chunks);

// Reorders the chunks by that score, highest first; equal scores keep their
// order. Indexes are renumbered to the new positions.
void order_chunks_by_priority(std::vector<Chunk>& chunks);

}  // namespace tarvelline::chunking
