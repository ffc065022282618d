#pragma once
#include <vector>

#include "compression/compression_level.hpp"
#include "model/repository.hpp"

namespace tarvelline::compression {

// Rewrites the content of every file that has one for the level, in list
// order on the calling thread; files without content are left alone. Token
// counts and every other field stay as they are. Never fails.
void apply_compression(std::vector<model::RepoFile>& files, CompressionLevel level);

}  // namespace tarvelline::compression
