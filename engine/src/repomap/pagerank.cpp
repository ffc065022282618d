#include "repomap/pagerank.hpp"

#include <algorithm>
#include <cmath>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "system/worker_pool.hpp"

namespace tarvelline::repomap {

namespace {

// Size of the node blocks whose partial sums are combined in order. Larger
// than kParallelRankMinNodes, so small graphs sum strictly in index order.
constexpr std::size_t kBlock = 4096;

// Runs body(block) for every block, on the pool or on the calling thread.
template <class Body>
void for_each_block(std::size_t blocks, bool parallel, const Body& body) {
    if (!parallel || blocks < 2) {
        for (std::size_t b = 0; b < blocks; ++b) body(b);
        return;
    }
    system::parallel_for(
        tbb::blocked_range<std::size_t>(0, blocks, 1),
        [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t b = r.begin(); b != r.end(); ++b) body(b);
        },
        tbb::simple_partitioner());
}

double sum_in_block_order(const std::vector<double>& partials) {
    double total = 0.0;
    for (double p : partials) total += p;
    return total;
}

}  // namespace

PageRankResult page_rank(const IncomingLinks& links, RankExecution execution) {
    PageRankResult result;
    const std::size_t n = links.node_count();
    if (n == 0) return result;
    const bool parallel = execution == RankExecution::Parallel ||
                          (execution == RankExecution::Auto && n >= kParallelRankMinNodes);
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    const double nd = static_cast<double>(n);
    const double d = kPageRankDamping;

    std::vector<double> rank(n, 1.0 / nd);
    std::vector<double> next(n, 0.0);
    std::vector<double> contribution(n, 0.0);  // rank[s] * d / out_degree(s)
    std::vector<double> partial(blocks, 0.0);

    while (result.iterations < kPageRankMaxIterations) {
        ++result.iterations;
        const double base = (1.0 - d) / nd;

        // Dangling mass, and each source's share per out-edge.
        for_each_block(blocks, parallel, [&](std::size_t b) {
            double dangling = 0.0;
            const std::size_t end = std::min(n, (b + 1) * kBlock);
            for (std::size_t i = b * kBlock; i < end; ++i) {
                const std::uint32_t deg = links.out_degree[i];
                if (deg == 0) dangling += rank[i];
                else contribution[i] = rank[i] * d / static_cast<double>(deg);
            }
            partial[b] = dangling;
        });
        const double dangling = sum_in_block_order(partial);
        const double share = base + d * dangling / nd;

        // New ranks (each node's incoming links summed in list order) and the
        // summed absolute change.
        for_each_block(blocks, parallel, [&](std::size_t b) {
            double change = 0.0;
            const std::size_t end = std::min(n, (b + 1) * kBlock);
            for (std::size_t t = b * kBlock; t < end; ++t) {
                double sum = 0.0;
                links.for_each_source(t, [&](std::uint32_t s) { sum += contribution[s]; });
                next[t] = sum + share;
                change += std::fabs(rank[t] - next[t]);
            }
            partial[b] = change;
        });
        const double change = sum_in_block_order(partial);
        std::swap(rank, next);
        if (change < kPageRankTolerance) break;  // NaN never stops early
    }
    result.ranks = std::move(rank);
    return result;
}

}  // namespace tarvelline::repomap
