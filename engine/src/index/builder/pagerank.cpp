#include "index/builder/pagerank.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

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

// A range of slots and, in source order, the edges (source, slot) that land in it.
struct SlotChunk {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t first_node = 0;  // the node at which the chunk's first slot becomes active
    std::vector<Edge> edges;
};

constexpr std::uint32_t kChunkSlots = 2048;

std::vector<SlotChunk> slot_chunks(const Adjacency& adjacency, const ActivationOrder& order) {
    const auto n = static_cast<std::uint32_t>(adjacency.offsets.size() - 1);
    std::vector<SlotChunk> chunks;
    for (std::uint32_t begin = 0; begin < order.slots || chunks.empty(); begin += kChunkSlots) {
        SlotChunk chunk;
        chunk.begin = begin;
        chunk.end = std::min(order.slots, begin + kChunkSlots);
        chunks.push_back(std::move(chunk));
    }
    std::uint32_t v = 0;
    for (SlotChunk& chunk : chunks) {
        while (v < n && order.first_of[v + 1] <= chunk.begin) ++v;
        chunk.first_node = chunk.begin < chunk.end ? v : n;
    }
    for (std::uint32_t source = 0; source < n; ++source) {
        for (std::uint32_t e = adjacency.offsets[source]; e < adjacency.offsets[source + 1]; ++e) {
            const std::uint32_t slot = order.position[adjacency.targets[e]];
            chunks[slot / kChunkSlots].edges.emplace_back(source, slot);
        }
    }
    return chunks;
}

// The one loop that dominates large graphs; a wider vector unit where the
// processor has one. Each element's additions stay in order, so every
// variant gives the same bits.
__attribute__((target_clones("avx2", "default"))) void add_to_each(float* values, std::uint32_t count,
                                                                  float addend) {
    for (std::uint32_t i = 0; i < count; ++i) values[i] += addend;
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
    const ActivationOrder order = activation_order(adjacency);
    const std::vector<SlotChunk> chunks = slot_chunks(adjacency, order);

    // Until a node receives its first edge, its sum has seen exactly the
    // additions of the nodes without targets so far, the same for every such
    // node: the shared sum. From its first edge on, a node has its own slot
    // (slots are handed out in that order, so the slots in use at any node are
    // a prefix) and takes every later addition itself, in the same order. The
    // slots are cut into chunks that run in parallel; each element sees the
    // same additions in the same order whatever the chunking.
    std::vector<float> rank(n, 1.0f / count);
    std::vector<float> share(n);
    std::vector<float> shared_before(n);
    std::vector<float> sums(order.slots);
    for (int round = 0; round < kRounds; ++round) {
        float shared = kTeleport / count;
        for (std::uint32_t v = 0; v < n; ++v) {
            const std::uint32_t degree = adjacency.offsets[v + 1] - adjacency.offsets[v];
            share[v] = rank[v] * kDamping / (degree == 0 ? count : static_cast<float>(degree));
            shared_before[v] = shared;
            if (degree == 0) shared += share[v];
        }
        const auto run_chunk = [&](const SlotChunk& chunk) {
            std::size_t next_pair = 0;
            for (std::uint32_t v = chunk.first_node; v < n; ++v) {
                const std::uint32_t active_begin = std::max(order.first_of[v], chunk.begin);
                const std::uint32_t active_end = std::min(order.first_of[v + 1], chunk.end);
                for (std::uint32_t s = active_begin; s < active_end; ++s) sums[s] = shared_before[v];
                if (adjacency.offsets[v] == adjacency.offsets[v + 1]) {
                    add_to_each(sums.data() + chunk.begin, active_end > chunk.begin ? active_end - chunk.begin : 0,
                                share[v]);
                } else {
                    for (; next_pair < chunk.edges.size() && chunk.edges[next_pair].first == v; ++next_pair) {
                        sums[chunk.edges[next_pair].second] += share[v];
                    }
                }
            }
        };
        if (chunks.size() == 1) {
            run_chunk(chunks.front());
        } else {
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks.size(), 1),
                              [&](const tbb::blocked_range<std::size_t>& range) {
                                  for (std::size_t c = range.begin(); c != range.end(); ++c) run_chunk(chunks[c]);
                              });
        }
        for (std::uint32_t t = 0; t < n; ++t) {
            rank[t] = order.position[t] == kNone ? shared : sums[order.position[t]];
        }
    }
    return rank;
}

}  // namespace tarvelline::index
