#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// The focus of a group of snippets: "Symbol: <name>" for one, else
// "Symbols: " and the first three names in group order joined by ", ", with
// " +<n> more" when there are more than three.
std::string symbol_chunk_focus(std::span<const SymbolSnippet* const> group);

// The chunk of one packed group (never empty), with the focus above: one file
// per distinct path, in byte order of the paths, whose text is that file's
// snippets in (start line, name, group) order joined by a blank line, and
// whose count is that text's token count for `model` (exact, cached). The
// chunk's tokens are the sum of those counts; `total` is left 0.
Chunk summarize_chunk_symbols(model::TokenModel model, std::uint64_t index,
                              std::span<const SymbolSnippet* const> group);

}  // namespace tarvelline::chunking
