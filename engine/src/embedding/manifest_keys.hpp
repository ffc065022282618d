#pragma once
#include <span>
#include <string>
#include <vector>

#include "embedding/chunk.hpp"

namespace tarvelline::embedding {

// The manifest key of every chunk, in the chunks' order; no two are equal.
//
// A chunk keeps its location key (file::symbol::kind) whenever no other chunk
// of the run has the same one. Location keys hold neither lines nor parent, so
// two same-named methods of different classes in one file share one; a
// manifest with one entry per location key would keep only one of them and
// never report a change to the other. Among chunks sharing a location key the
// last one in the run's order keeps it (the one such a manifest would have
// recorded) and each earlier one gets the key followed by "#" and its number
// among them (1, 2, ... in the run's order), so every chunk has an entry of
// its own. A location key always ends in a kind name, which holds no "#", so
// no numbered key can equal a location key or another numbered one.
std::vector<std::string> manifest_keys(std::span<const EmbedChunk> chunks);

}  // namespace tarvelline::embedding
