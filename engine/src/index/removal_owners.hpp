#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "index/changed_lines.hpp"
#include "index/innermost_spans.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// For each removal point of `changed`, whether the new side alone cannot tell
// which symbol lost the lines: no span holds both lines around the point, or a
// span ends on the line before it or starts on the line after it (the lines may
// have been the end or the start of that symbol, or a whole symbol beside it).
// A point strictly inside one symbol's body is not at an edge: the lines were
// that symbol's, or a nested one's that is gone.
std::vector<bool> removals_at_edges(std::span<const LineRange> spans, const ChangedLines& changed);

// The owners of the removals of `changed` marked in `at_edge` (nullopt for the
// others), read from `old_text`, the file's old side, parsed as `language` with
// the calling thread's one-off parser (ThreadParser::Local), as fully as the
// index parses. An old symbol stands for the symbol of `symbols` (one file's, in
// index order) with its name, kind and parent name: the one of the same rank
// among those when both sides have as many, else the one of the same rank among
// those with its signature too when both sides have as many of these; otherwise
// it is gone (two methods `fmt` of one type with one signature, one removed,
// tell nothing of which was removed). nullopt when the language has no
// parser or the parse fails.
std::optional<std::vector<std::optional<RemovalOwners>>> owners_from_old_side(std::span<const IndexSymbol> symbols,
                                                                               std::string_view old_text,
                                                                               IndexLanguage language,
                                                                               const ChangedLines& changed,
                                                                               const std::vector<bool>& at_edge);

}  // namespace tarvelline::index
