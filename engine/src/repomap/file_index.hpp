#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "repomap/records.hpp"
#include "model/repository.hpp"

namespace tarvelline::repomap {

inline constexpr std::uint32_t kKeySymbolTokens = 25;
inline constexpr std::uint32_t kFileIndexEntryTokens = 10;
inline constexpr std::uint32_t kMapBaseTokens = 100;

// Order value of an importance word: "critical" 4, "high" 3, "normal" 2, else 1.
int importance_rank(std::string_view word);

// Every file with its token count and importance word, most important words
// first (repository order within a word), cut to what the budget leaves after
// the key symbols and the base allowance: (budget - 25 * key_symbols - 100) / 10
// entries; when less than 10 tokens remain the index is not cut at all.
std::vector<FileIndexEntry> build_file_index(const model::Repository& repo, model::TokenModel model,
                                             std::uint32_t map_budget, std::size_t key_symbol_count);

}  // namespace tarvelline::repomap
