#include "index/builder/pagerank.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace tarvelline::index {
namespace {

constexpr float kDamping = 0.85f;
constexpr float kTeleport = 1.0f - kDamping;  // 0.14999998 in single precision
constexpr int kRounds = 20;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

std::uint64_t pair_key(const Edge& p) { return (std::uint64_t{p.first} << 32) | p.second; }

// Nodes in the order in which they receive their first edge (by source id),
// and each node's position in that order; nodes without incoming edges last.
struct ActivationOrder {
    std::vector<std::uint32_t> position;  // node -> slot, kNone when nothing points to it
    std::vector<std::uint32_t> first_of;  // source v -> first slot activated at v (node count + 1 entries)
    std::uint32_t slots = 0;
};

ActivationOrder activation_order(const Adjacency& adjacency) {
    const auto n = static_cast<std::uint32_t>(adjacency.offsets.size() - 1);
    ActivationOrder order;
    order.position.assign(n, kNone);
    order.first_of.assign(std::size_t{n} + 1, 0);
    for (std::uint32_t v = 0; v < n; ++v) {
        order.first_of[v] = order.slots;
        for (std::uint32_t e = adjacency.offsets[v]; e < adjacency.offsets[v + 1]; ++e) {
            std::uint32_t& slot = order.position[adjacency.targets[e]];
            if (slot == kNone) slot = order.slots++;
        }
    }
    order.first_of[n] = order.slots;
    return order;
}

}  // namespace

Adjacency build_adjacency(std::uint32_t node_count, std::span<const Edge> edges,
                          std::span<const Edge> unless_present) {
    const auto valid = [&](const Edge& p) { return p.first < node_count && p.second < node_count; };
    std::vector<char> keep_extra(unless_present.size(), 0);
    if (!unless_present.empty()) {
        std::unordered_set<std::uint64_t> present;
        present.reserve(edges.size() + unless_present.size());
        for (const Edge& p : edges) {
            if (valid(p)) present.insert(pair_key(p));
        }
        for (std::size_t i = 0; i < unless_present.size(); ++i) {
            if (valid(unless_present[i])) keep_extra[i] = present.insert(pair_key(unless_present[i])).second;
        }
    }
    Adjacency adjacency;
    adjacency.offsets.assign(std::size_t{node_count} + 1, 0);
    const auto each_kept = [&](auto&& visit) {
        for (const Edge& p : edges) {
            if (valid(p)) visit(p);
        }
        for (std::size_t i = 0; i < unless_present.size(); ++i) {
            if (keep_extra[i]) visit(unless_present[i]);
        }
    };
    each_kept([&](const Edge& p) { ++adjacency.offsets[p.first + 1]; });
    for (std::uint32_t v = 0; v < node_count; ++v) adjacency.offsets[v + 1] += adjacency.offsets[v];
    adjacency.targets.resize(adjacency.offsets[node_count]);
    std::vector<std::uint32_t> fill(adjacency.offsets.begin(), adjacency.offsets.end() - 1);
    each_kept([&](const Edge& p) { adjacency.targets[fill[p.first]++] = p.second; });
    return adjacency;
}

std::vector<float> compute_pagerank(const Adjacency& adjacency) {
    const auto n = static_cast<std::uint32_t>(adjacency.offsets.empty() ? 0 : adjacency.offsets.size() - 1);
    if (n == 0) return {};
    const float count = static_cast<float>(n);
    const float teleport = kTeleport / count;
    const ActivationOrder order = activation_order(adjacency);

    // Until a node receives its first edge, its sum has seen exactly the
    // additions of the nodes without targets so far, the same for every such
    // node: `shared` holds it. From its first edge on, a node has its own slot
    // in `sums` (slots are handed out in that order, so the slots in use are a
    // prefix) and takes every later addition itself, in the same order.
    std::vector<float> rank(n, 1.0f / count);
    std::vector<float> sums(order.slots);
    for (int round = 0; round < kRounds; ++round) {
        float shared = teleport;
        for (std::uint32_t v = 0; v < n; ++v) {
            const std::uint32_t active_begin = order.first_of[v];
            const std::uint32_t active_end = order.first_of[v + 1];
            std::fill(sums.begin() + active_begin, sums.begin() + active_end, shared);
            const std::uint32_t begin = adjacency.offsets[v];
            const std::uint32_t end = adjacency.offsets[v + 1];
            if (begin == end) {
                const float share = rank[v] * kDamping / count;
                shared += share;
                float* active = sums.data();
                for (std::uint32_t s = 0; s < active_end; ++s) active[s] += share;
            } else {
                const float share = rank[v] * kDamping / static_cast<float>(end - begin);
                for (std::uint32_t e = begin; e < end; ++e) sums[order.position[adjacency.targets[e]]] += share;
            }
        }
        for (std::uint32_t t = 0; t < n; ++t) {
            rank[t] = order.position[t] == kNone ? shared : sums[order.position[t]];
        }
    }
    return rank;
}

}  // namespace tarvelline::index
