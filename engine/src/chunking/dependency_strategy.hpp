#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// The relative paths an import named `name` in the file at `importer_path`
// may refer to, in the order they are tried: with base the name with "::",
// "." and "\" turned into "/", and for each extension of py, js, ts, tsx,
// jsx, rs, go, java, rb: base.ext, base/index.ext, base/mod.ext and, when the
// importer lies in a directory, <that directory>/base.ext; last the name
// itself when it holds a "/" or a ".".
std::vector<std::string> import_candidates(std::string_view name, std::string_view importer_path);

// Whole files ordered so that a file comes after the files it imports (its
// import symbols resolved through import_candidates to files of the list; a
// file never imports itself). Files with nothing left to wait for are taken
// in position order, and the importers of a taken file join the queue in
// position order; files in import cycles, and those waiting on them, follow
// in position order. Packed under `max_tokens`, except that a file that
// imports a file of the open chunk joins it whatever the budget says. The
// chunks refer to the texts of `files`.
std::vector<Chunk> chunk_by_dependency(const ChunkerConfig& config, std::span<const model::RepoFile> files);

}  // namespace tarvelline::chunking
