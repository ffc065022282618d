#pragma once
#include <span>
#include <vector>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// Whole files ordered so that a file comes after the files it imports: its
// import statements, read and resolved to files of the list as the symbol
// index does (index/import_extraction.hpp, index/import_resolution.hpp, with
// the list's Cargo.toml and go.mod files); a file never imports itself.
// Files with nothing left to wait for are taken in position order, and the
// importers of a taken file join the queue in position order; files in import
// cycles, and those waiting on them, follow in position order. Packed under
// `max_tokens`, except that a file that imports a file of the open chunk
// joins it while that chunk is not yet past the budget. The chunks refer to
// the texts of `files`.
std::vector<Chunk> chunk_by_dependency(const ChunkerConfig& config, std::span<const model::RepoFile> files);

}  // namespace tarvelline::chunking
