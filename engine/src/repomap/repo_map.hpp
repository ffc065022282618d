#pragma once
#include <cstdint>
#include <optional>

#include "repomap/pagerank.hpp"
#include "repomap/records.hpp"
#include "model/repository.hpp"

namespace tarvelline::repomap {

// Key symbols to choose: max_symbols when given, else map_budget / 20 clamped to 5..500.
std::uint64_t key_symbol_limit(const RepoMapOptions& options);

// The repository map of a repository whose files are already scored and
// ordered by importance: symbols ranked by PageRank, the key symbols cut to
// the limit, the module graph, the file index cut to the budget, a
// three-line summary and a size estimate. Reads the repository only; never
// fails, also on an empty repository.
RepoMap build_repo_map(const RepoMapOptions& options, const model::Repository& repo,
                       RankExecution execution = RankExecution::Auto);

}  // namespace tarvelline::repomap
