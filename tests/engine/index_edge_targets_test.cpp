/*
 * Checks two index structures against plain references. EdgeTargetsIndex must give, for any
 * source, the same targets that a linear scan of the edge list gives, in list order. OrderedIds
 * must keep the order of first insertion and ignore repeats.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "index/edge_targets_index.hpp"
#include "index/ordered_ids.hpp"

using namespace tarvelline::index;

namespace {

using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The targets of `source` by a scan of the whole list.
std::vector<std::uint32_t> scanned(const Edges& edges, std::uint32_t source) {
    // The reference result: every target of a matching edge, in list order, with duplicates kept.
    std::vector<std::uint32_t> out;
    for (const auto& [s, t] : edges)
        if (s == source) out.push_back(t);
    return out;
}

TEST(EdgeTargetsIndex, GivesWhatAScanGivesInListOrder) {
    // The list has a duplicate edge {2,1}, sources near the top of uint32, and interleaved
    // sources. The probed sources 3 and 4294967295 have no edge at all.
    const Edges edges = {{2, 1}, {0, 5}, {2, 1}, {9, 3}, {2, 0}, {4000000000u, 7}, {9, 1}, {1, 2}, {4000000000u, 6}};
    const EdgeTargetsIndex index(edges, 3);
    for (const std::uint32_t source : {0u, 1u, 2u, 3u, 9u, 4000000000u, 4294967295u}) {
        const auto got = index.targets(source);
        // Streaming the source labels a failing row with the source that differed.
        EXPECT_EQ(std::vector<std::uint32_t>(got.begin(), got.end()), scanned(edges, source)) << source;
    }
    EXPECT_TRUE(EdgeTargetsIndex({}, 0).targets(0).empty());
}

TEST(OrderedIds, KeepsInsertionOrderForEveryId) {
    OrderedIds ids(4);
    // Expected order 3,1,4294967295,2,7: each id sits at its first insert, and later repeats
    // change nothing.
    for (const std::uint32_t id : {3u, 1u, 3u, 4294967295u, 2u, 1u, 4294967295u, 7u}) ids.insert(id);
    EXPECT_EQ(std::vector<std::uint32_t>(ids.in_order().begin(), ids.in_order().end()),
              (std::vector<std::uint32_t>{3, 1, 4294967295u, 2, 7}));
    EXPECT_TRUE(ids.contains(7));
    EXPECT_FALSE(ids.contains(0));
    EXPECT_FALSE(ids.contains(8));
}

}  // namespace
