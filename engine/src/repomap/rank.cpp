/*
 * Builds the symbol graph and runs PageRank on its incoming links, then gives each node the rank
 * of the graph node that holds its key, looked up through key_holder.
 */
#include "repomap/rank.hpp"

namespace tarvelline::repomap {

SymbolRanking rank_symbols(const model::Repository& repo, RankExecution execution) {
    SymbolRanking out;
    out.graph = build_symbol_graph(repo);
    PageRankResult pr = page_rank(out.graph.links, execution);
    out.iterations = pr.iterations;
    out.node_scores.resize(out.graph.nodes.size());
    for (std::size_t i = 0; i < out.node_scores.size(); ++i) out.node_scores[i] = pr.ranks[out.graph.key_holder[i]];
    return out;
}

}  // namespace tarvelline::repomap
