#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/symbol.hpp"
#include "repomap/rank.hpp"
#include "repomap/records.hpp"
#include "model/repository.hpp"

namespace tarvelline::repomap {

inline constexpr double kEntryPointBoost = 1.5;
inline constexpr std::size_t kSummaryMaxChars = 120;

// Accessor-like and protocol names ("get", "len", "__init__", ...) that are
// never key symbols; the test is on the full Unicode lower-case form.
bool is_trivial_symbol_name(std::string_view name);

// The lower-cased relative path ends with an entry-point file name (a plain
// suffix test) or contains "cmd/".
bool is_entry_point_path(std::string_view relative_path);

// The lower-cased name is one of "main", "run", "app", "init", ...
bool is_entry_point_symbol_name(std::string_view name);

// The first line of `text` that is not blank, trimmed of white space.
std::optional<std::string> first_text_line(std::string_view text);

// One summary line: the first line of the doc comment, else of the
// signature; past 120 characters cut to 120, trimmed at the end, plus "...".
std::optional<std::string> symbol_summary(const model::Symbol& symbol);

// The key symbols: every node except imports and trivial names, ordered by
// score (boosted 1.5x for entry points) highest first, ties in node order,
// cut to `limit`. Each reports its unboosted score.
std::vector<RankedSymbol> select_key_symbols(const model::Repository& repo, const SymbolRanking& ranking,
                                             std::uint64_t limit);

}  // namespace tarvelline::repomap
