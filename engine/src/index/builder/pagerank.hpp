#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "index/types.hpp"

namespace tarvelline::index {

// Out-edges per node in compressed form: the targets of node v are
// targets[offsets[v] .. offsets[v + 1]), in the order the edges were given.
struct Adjacency {
    std::vector<std::uint32_t> offsets;  // node count + 1 entries
    std::vector<std::uint32_t> targets;
};

// Adjacency of `node_count` nodes from edge lists taken in order; a pair with
// an end not below the node count is skipped and duplicates are kept. Pairs of
// `unless_present` are added only when their target is not yet among the
// targets of their source (the symbol graph adds references that way).
Adjacency build_adjacency(std::uint32_t node_count, std::span<const Edge> edges,
                          std::span<const Edge> unless_present = {});

// PageRank in single precision: ranks start at 1/N; each of exactly 20 rounds
// starts every node at (1 - 0.85)/N, then, for each node v in id order, adds
// rank[v] * 0.85 / d to each of its d targets (a duplicate once per
// occurrence), or rank[v] * 0.85 / N to every node when v has no targets.
// Not normalised. Every node sees its additions in exactly that order, so the
// scores are bit-for-bit those of the plain loop, which is quadratic when many
// nodes have no targets; here nodes that nothing points to yet share one sum.
std::vector<float> compute_pagerank(const Adjacency& adjacency);

}  // namespace tarvelline::index
