#pragma once
#include <span>
#include <vector>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// The snippets of one file, in the order of its symbols: for every symbol but
// an import, "// <kind>: <name> (lines <a>-<b>)\n" and the file's lines a..b
// (two lines of context on each side, within the file), or, for a symbol whose
// lines lie outside the file, "// <kind>: <name>\n" and its trimmed signature;
// a symbol with neither gives none, and so does a file without text or lines.
// Each snippet's tokens are counted for `model` (exact, cached).
std::vector<SymbolSnippet> file_symbol_snippets(const model::RepoFile& file, model::TokenModel model);

// The snippets of all files (built on the worker pool, kept in file and symbol
// order), ordered by score (highest first), then tokens (fewest first), then
// path, and packed greedily under `max_tokens`; each group becomes one chunk
// (summarize_chunk_symbols). Without any snippet the result is that of
// chunk_semantic.
std::vector<Chunk> chunk_by_symbol(const ChunkerConfig& config, std::span<const model::RepoFile> files);

}  // namespace tarvelline::chunking
