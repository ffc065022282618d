#pragma once
#include <vector>

#include "compression/compression_level.hpp"
#include "model/repository.hpp"

namespace tarvelline::compression {

// Rewrites the content of every file that has one for the level (files in
// parallel); files without content are left alone. At every level but None,
// each rewritten file also gets the line numbers of its new content: the
// file's own number of each line it kept, 0 for a line the level wrote. Token
// counts and every other field stay as they are. Never fails.
void apply_compression(std::vector<model::RepoFile>& files, CompressionLevel level);

}  // namespace tarvelline::compression
