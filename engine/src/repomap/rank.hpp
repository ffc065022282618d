#pragma once
#include <cstdint>
#include <vector>

#include "repomap/graph.hpp"
#include "repomap/pagerank.hpp"
#include "model/repository.hpp"

namespace tarvelline::repomap {

struct SymbolRanking {
    SymbolGraph graph;
    // Per node: the PageRank score of its key, i.e. of the node holding it.
    std::vector<double> node_scores;
    std::uint32_t iterations = 0;
};

// Builds the symbol graph of the repository and ranks it. An empty graph
// runs no iteration and has no scores.
SymbolRanking rank_symbols(const model::Repository& repo, RankExecution execution = RankExecution::Auto);

}  // namespace tarvelline::repomap
