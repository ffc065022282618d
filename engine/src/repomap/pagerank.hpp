#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "repomap/graph.hpp"

namespace tarvelline::repomap {

inline constexpr double kPageRankDamping = 0.85;
inline constexpr std::uint32_t kPageRankMaxIterations = 20;
inline constexpr double kPageRankTolerance = 1e-6;
inline constexpr std::size_t kParallelRankMinNodes = 100;

enum class RankExecution : std::uint8_t {
    Auto,        // on the worker pool from kParallelRankMinNodes nodes on
    Sequential,
    Parallel,
};

struct PageRankResult {
    std::vector<double> ranks;  // per node; sums to 1 up to rounding
    std::uint32_t iterations = 0;
};

// PageRank in f64: ranks start at 1/n; each iteration spreads d * rank over a
// node's out-edges, the rank of nodes without out-edges evenly over all nodes,
// and adds (1 - d) / n; it stops when the summed absolute change drops below
// the tolerance, or after 20 iterations. Sums are taken over fixed blocks of
// nodes and then combined in block order, so the ranks are bit-identical
// whatever the execution mode or the number of worker threads.
PageRankResult page_rank(const IncomingLinks& links, RankExecution execution = RankExecution::Auto);

}  // namespace tarvelline::repomap
