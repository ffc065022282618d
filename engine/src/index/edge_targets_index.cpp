/*
 * Builds a compressed adjacency table from an edge list. A counting pass fills offsets_, a prefix
 * sum turns the counts into start positions, and a second pass writes each target at its source's
 * next free slot, so one source's targets keep list order. Edges whose source is out of range go
 * into sorted parallel arrays, which a lookup searches with equal_range.
 */
#include "index/edge_targets_index.hpp"

#include <algorithm>
#include <numeric>

namespace tarvelline::index {

EdgeTargetsIndex::EdgeTargetsIndex(std::span<const std::pair<std::uint32_t, std::uint32_t>> edges,
                                   std::size_t node_count)
    : offsets_(node_count + 1, 0) {
    std::vector<std::uint32_t> other_positions;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (edges[i].first < node_count) {
            // Counts go one slot ahead so that the partial sum gives each source's start. E.g.
            // edges (0,5), (2,7), (0,9) with 3 nodes count 0,2,0,1, giving offsets 0,2,2,3.
            ++offsets_[edges[i].first + 1];
        } else {
            other_positions.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::partial_sum(offsets_.begin(), offsets_.end(), offsets_.begin());
    targets_.resize(offsets_.back());
    // The next write position of each source, starting at its offset.
    std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
    for (const auto& [source, target] : edges) {
        if (source < node_count) targets_[fill[source]++] = target;
    }
    // Stable, so edges with equal sources keep list order, as a scan would.
    std::stable_sort(other_positions.begin(), other_positions.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return edges[a].first < edges[b].first; });
    other_sources_.reserve(other_positions.size());
    other_targets_.reserve(other_positions.size());
    for (const std::uint32_t p : other_positions) {
        other_sources_.push_back(edges[p].first);
        other_targets_.push_back(edges[p].second);
    }
}

std::span<const std::uint32_t> EdgeTargetsIndex::targets(std::uint32_t source) const noexcept {
    // source + 1 is computed in size_t so that the largest uint32 cannot wrap into range.
    if (source + std::size_t{1} < offsets_.size()) {
        return std::span<const std::uint32_t>(targets_).subspan(offsets_[source], offsets_[source + 1] - offsets_[source]);
    }
    // A source with no out-of-range edges gets an empty range and so an empty span.
    const auto [lo, hi] = std::equal_range(other_sources_.begin(), other_sources_.end(), source);
    return std::span<const std::uint32_t>(other_targets_)
        .subspan(static_cast<std::size_t>(lo - other_sources_.begin()), static_cast<std::size_t>(hi - lo));
}

}  // namespace tarvelline::index
