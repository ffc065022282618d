#pragma once
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tarvelline::index {

// The targets of every source of one stored edge list, gathered once so that a
// lookup costs its number of targets instead of a scan of the whole list. A
// lookup gives the same targets in the same order as a scan would (list order,
// repeats kept). Sources at or above `node_count` (only in a crafted graph) are
// answered too.
class EdgeTargetsIndex {
public:
    EdgeTargetsIndex(std::span<const std::pair<std::uint32_t, std::uint32_t>> edges, std::size_t node_count);

    std::span<const std::uint32_t> targets(std::uint32_t source) const noexcept;

private:
    std::vector<std::uint32_t> offsets_;  // node_count + 1 entries into targets_
    std::vector<std::uint32_t> targets_;
    // Edges whose source is not below node_count, sorted by source, list order kept.
    std::vector<std::uint32_t> other_sources_;
    std::vector<std::uint32_t> other_targets_;
};

}  // namespace tarvelline::index
