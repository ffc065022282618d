#pragma once
#include <span>
#include <vector>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// Whole files in byte order of their paths, packed under `max_tokens`. A
// group also closes where the top directory changes once it holds more than
// half the budget. When a group closes, its last file starts the next group
// as well if its count is below `overlap_tokens`, so a chunk may exceed the
// budget by that carried file (or by a single file larger than the budget).
// The chunks refer to the texts of `files`.
std::vector<Chunk> chunk_semantic(const ChunkerConfig& config, std::span<const model::RepoFile> files);

}  // namespace tarvelline::chunking
