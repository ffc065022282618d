#include "index/builder/pagerank.hpp"

#include <algorithm>
#include <limits>

#include <tbb/blocked_range.h>

#include "system/worker_pool.hpp"

namespace tarvelline::index {
namespace {

constexpr float kDamping = 0.85f;
constexpr float kTeleport = 1.0f - kDamping;  // 0.14999998 in single precision
constexpr int kRounds = 20;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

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

// The one loop that dominates large graphs: adds addends[0], addends[1], ...
// in turn to each of `count` values (the additions of a run of nodes without
// targets). The values are taken a tile at a time, which stays in the first
// level cache for the whole run; a wider vector unit where the processor has
// one. Each element's additions stay in order, so every variant gives the
// same bits.
__attribute__((target_clones("avx512f", "avx2", "default"))) void add_run_to_each(
    float* values, std::uint32_t count, const float* addends, std::uint32_t addend_count) {
    constexpr std::uint32_t kTile = 1024;
    for (std::uint32_t begin = 0; begin < count; begin += kTile) {
        float* tile = values + begin;
        const std::uint32_t size = std::min(kTile, count - begin);
        for (std::uint32_t a = 0; a < addend_count; ++a) {
            const float addend = addends[a];
            for (std::uint32_t i = 0; i < size; ++i) tile[i] += addend;
        }
    }
}

}  // namespace

Adjacency build_adjacency(std::uint32_t node_count, std::span<const Edge> edges,
                          std::span<const Edge> unless_present) {
    const auto valid = [&](const Edge& p) { return p.first < node_count && p.second < node_count; };
    // Compressed rows of each list: targets per source, in list order.
    const auto rows = [&](std::span<const Edge> list) {
        Adjacency out;
        out.offsets.assign(std::size_t{node_count} + 1, 0);
        for (const Edge& p : list) {
            if (valid(p)) ++out.offsets[p.first + 1];
        }
        for (std::uint32_t v = 0; v < node_count; ++v) out.offsets[v + 1] += out.offsets[v];
        out.targets.resize(out.offsets[node_count]);
        std::vector<std::uint32_t> fill(out.offsets.begin(), out.offsets.end() - 1);
        for (const Edge& p : list) {
            if (valid(p)) out.targets[fill[p.first]++] = p.second;
        }
        return out;
    };
    Adjacency adjacency = rows(edges);
    if (unless_present.empty()) return adjacency;

    // Per source: its edges, then those of its extra pairs whose target it
    // does not have yet (from its edges or an earlier extra pair). `marked`
    // holds, per target, the last source + 1 that has it.
    const Adjacency extra = rows(unless_present);
    std::vector<std::uint32_t> marked(node_count, 0);
    Adjacency merged;
    merged.offsets.assign(std::size_t{node_count} + 1, 0);
    merged.targets.reserve(adjacency.targets.size() + extra.targets.size());
    for (std::uint32_t v = 0; v < node_count; ++v) {
        for (std::uint32_t e = adjacency.offsets[v]; e < adjacency.offsets[v + 1]; ++e) {
            marked[adjacency.targets[e]] = v + 1;
            merged.targets.push_back(adjacency.targets[e]);
        }
        for (std::uint32_t e = extra.offsets[v]; e < extra.offsets[v + 1]; ++e) {
            const std::uint32_t target = extra.targets[e];
            if (marked[target] == v + 1) continue;
            marked[target] = v + 1;
            merged.targets.push_back(target);
        }
        merged.offsets[v + 1] = static_cast<std::uint32_t>(merged.targets.size());
    }
    return merged;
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
    // For each node without targets, the first node after it that has targets (or n).
    std::vector<std::uint32_t> dangling_run_end(n);
    for (std::uint32_t v = n, end = n; v-- > 0;) {
        if (adjacency.offsets[v] != adjacency.offsets[v + 1]) end = v;
        dangling_run_end[v] = end;
    }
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
            for (std::uint32_t v = chunk.first_node; v < n;) {
                const std::uint32_t active_begin = std::max(order.first_of[v], chunk.begin);
                const std::uint32_t active_end = std::min(order.first_of[v + 1], chunk.end);
                for (std::uint32_t s = active_begin; s < active_end; ++s) sums[s] = shared_before[v];
                if (adjacency.offsets[v] == adjacency.offsets[v + 1]) {
                    // A node without targets activates no slot, so the whole run shares one active range.
                    const std::uint32_t run_end = dangling_run_end[v];
                    add_run_to_each(sums.data() + chunk.begin, active_end > chunk.begin ? active_end - chunk.begin : 0,
                                    share.data() + v, run_end - v);
                    v = run_end;
                } else {
                    for (; next_pair < chunk.edges.size() && chunk.edges[next_pair].first == v; ++next_pair) {
                        sums[chunk.edges[next_pair].second] += share[v];
                    }
                    ++v;
                }
            }
        };
        if (chunks.size() == 1) {
            run_chunk(chunks.front());
        } else {
            system::parallel_for(tbb::blocked_range<std::size_t>(0, chunks.size(), 1),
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
