#pragma once
#include <span>
#include <vector>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// The strategies that group whole files by their scanned token counts, never
// reading or splitting a text. The chunks refer to the texts of `files`.

// Files in input order, packed greedily under `fixed_size`.
std::vector<Chunk> chunk_fixed(const ChunkerConfig& config, std::span<const model::RepoFile> files);

// One chunk per file, in input order, whatever its size.
std::vector<Chunk> chunk_by_file(const ChunkerConfig& config, std::span<const model::RepoFile> files);

// One group per top directory (a root file is a group of its own), groups in
// byte order of their names, files of a group in byte order of their paths; a
// group above `max_tokens` is packed greedily into several chunks.
std::vector<Chunk> chunk_by_module(const ChunkerConfig& config, std::span<const model::RepoFile> files);

}  // namespace tarvelline::chunking
