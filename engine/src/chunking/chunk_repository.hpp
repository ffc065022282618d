#pragma once
#include <span>
#include <vector>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// Runs the configured strategy over `files` (texts loaded; symbols too for
// Symbol and Dependency) and sets every chunk's total. Never fails: any input
// becomes chunks, no files none. The chunks refer to the texts of `files`,
// which must outlive them and stay where they are.
std::vector<Chunk> chunk_repository(const ChunkerConfig& config, std::span<const model::RepoFile> files);

}  // namespace tarvelline::chunking
