// The symbol graph keeps its incoming links factored (shared runs of sources).
// These tests build the same graph plainly, one edge at a time with outgoing
// lists newest first, and check that links, degrees and PageRank agree to the
// bit, also when an edge limit cuts the graph short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "repomap/graph.hpp"
#include "repomap/pagerank.hpp"
#include "repomap_test_support.hpp"

namespace {

using namespace repomap_test;
namespace rm = tarvelline::repomap;
using tarvelline::model::SymbolKind;

// incoming[t] lists the source of every edge into t, with a source repeated once per parallel
// edge; out_degree[s] counts parallel edges too; edges is the count kept after the limit.
struct PlainGraph {
    std::vector<std::vector<std::uint32_t>> incoming;
    std::vector<std::uint32_t> out_degree;
    std::uint64_t edges = 0;
};

// Makes one node per symbol in file order, keyed path:name. A repeated key in one file is
// overwritten in node_by_key, so homonyms send all their edges from the last of them. targets
// files each key under the symbol's name and under its file's stem.
PlainGraph plain_graph(const tarvelline::model::Repository& repo, std::uint64_t limit) {
    std::map<std::string, std::uint32_t> node_by_key;
    std::vector<std::string> key_of_node;
    std::map<std::string, std::vector<std::string>> targets;
    for (const auto& f : repo.files) {
        const std::string stem(rm::path_stem(f.relative_path));
        for (const auto& sym : f.symbols) {
            const std::string key = f.relative_path + ":" + sym.name;
            node_by_key[key] = static_cast<std::uint32_t>(key_of_node.size());
            key_of_node.push_back(key);
            targets[sym.name].push_back(key);
            targets[stem].push_back(key);
        }
    }
    const std::size_t n = key_of_node.size();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<std::vector<std::size_t>> outgoing(n);  // newest first
    auto add = [&](const std::string& key, const std::string& name) {
        const auto it = targets.find(name);
        if (it == targets.end()) return;
        for (const auto& listed : it->second) {
            // Skipping the source's own key drops self calls and links between homonyms of one
            // file. Once edges reaches limit every later edge is skipped, so the first limit edges
            // in creation order survive and 0 keeps none.
            if (listed == key || edges.size() == limit) continue;
            const std::uint32_t src = node_by_key[key];
            edges.push_back({src, node_by_key[listed]});
            // Inserting at the front gives each outgoing list the newest-first order that the
            // engine's incoming lists follow.
            outgoing[src].insert(outgoing[src].begin(), edges.size() - 1);
        }
    };
    std::size_t node = 0;
    for (const auto& f : repo.files) {
        for (const auto& sym : f.symbols) {
            const std::string& key = key_of_node[node++];
            // Edges are created per symbol in this order: the import itself, then extends, each
            // implements, each call; this order fixes which edges a limit keeps.
            if (sym.kind == SymbolKind::Import) add(key, sym.name);
            if (sym.extends) add(key, *sym.extends);
            for (const auto& name : sym.implements) add(key, name);
            for (const auto& name : sym.calls) add(key, name);
        }
    }
    PlainGraph g;
    g.incoming.resize(n);
    g.out_degree.assign(n, 0);
    g.edges = edges.size();
    // Going through sources in ascending order, each newest edge first, lists each target's
    // sources in ascending order with one source's repeats side by side.
    for (std::size_t s = 0; s < n; ++s) {
        g.out_degree[s] = static_cast<std::uint32_t>(outgoing[s].size());
        for (const std::size_t e : outgoing[s]) g.incoming[edges[e].second].push_back(static_cast<std::uint32_t>(s));
    }
    return g;
}

// PageRank summed exactly in the stated order (below one block of nodes the
// engine's block sums are plain index-order sums too).
std::vector<double> plain_page_rank(const PlainGraph& g) {
    // At most 20 rounds from a uniform start, with damping d, and the rank of nodes without
    // outgoing edges spread evenly over all nodes.
    const std::size_t n = g.out_degree.size();
    const double d = 0.85;
    std::vector<double> rank(n, 1.0 / static_cast<double>(n));
    for (int it = 0; it < 20; ++it) {
        const double base = (1.0 - d) / static_cast<double>(n);
        double dangling = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            if (g.out_degree[i] == 0) dangling += rank[i];
        const double share = base + d * dangling / static_cast<double>(n);
        std::vector<double> next(n);
        double change = 0.0;
        for (std::size_t t = 0; t < n; ++t) {
            double sum = 0.0;
            // Floating-point sums depend on order, so adding in incoming-list order is what allows
            // comparison to the bit.
            for (const std::uint32_t s : g.incoming[t]) sum += rank[s] * d / static_cast<double>(g.out_degree[s]);
            next[t] = sum + share;
            change += std::fabs(rank[t] - next[t]);
        }
        rank = next;
        // The round whose total change falls under 1e-6 is still applied before stopping.
        if (change < 1e-6) break;
    }
    return rank;
}

// Homonyms across and within files, self calls, names equal to other files'
// stems (one text collecting both kinds of entries), imports of stems,
// extends and implements: every way a target draws from several runs.
RepoBuilder knotted_repo() {
    // A fixed-seed linear congruential generator, so every run builds the same repository.
    std::uint32_t state = 12345;
    auto next = [&](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    auto name = [&] {
        // Picks 0 to 9 give n0..n9; picks 10 to 13 give lib/m0..lib/m3, the stems of the first
        // four files.
        const std::uint32_t pick = next(14);
        std::string text = pick < 10 ? "n" : "lib/m";  // lib/mK is the stem of lib/mK.py
        text += std::to_string(pick < 10 ? pick : pick - 10);
        return text;
    };
    RepoBuilder b;
    for (int f = 0; f < 24; ++f) {
        std::vector<tarvelline::model::Symbol> syms;
        // Zero to eight symbols per file. One kind in six is an import, one is a class with one
        // extends and two implements, and the rest are functions. Each non-import makes zero to
        // four calls.
        const std::uint32_t count = next(9);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t kind = next(6);
            if (kind == 0) {
                syms.push_back(import_of(name()));
                continue;
            }
            std::vector<std::string> calls;
            for (std::uint32_t c = next(5); c > 0; --c) calls.push_back(name());
            auto sym = fn(name(), calls, kind == 1 ? SymbolKind::Class : SymbolKind::Function);
            if (kind == 1) {
                sym.extends = name();
                sym.implements = {name(), name()};
            }
            syms.push_back(sym);
        }
        std::string path = f < 4 ? "lib/m" : "src/f";
        path += std::to_string(f);
        b.file(path + ".py", syms);
    }
    return b;
}

TEST(RepoMapGraphReference, FactoredLinksMatchThePlainGraph) {
    const auto b = knotted_repo();
    const auto plain = plain_graph(b.repo, ~std::uint64_t{0});
    const auto g = rm::build_symbol_graph(b.repo);
    // Guards against a repository too sparse to exercise shared runs.
    ASSERT_GT(plain.edges, 200u);
    EXPECT_EQ(g.links.edge_count(), plain.edges);
    EXPECT_EQ(g.links.out_degree, plain.out_degree);
    EXPECT_EQ(incoming(g.links), plain.incoming);
    const auto ranks = rm::page_rank(g.links, rm::RankExecution::Sequential).ranks;
    EXPECT_EQ(ranks, plain_page_rank(plain));
    EXPECT_EQ(rm::page_rank(g.links, rm::RankExecution::Parallel).ranks, ranks);
}

TEST(RepoMapGraphReference, EdgeLimitKeepsTheFirstEdges) {
    const auto b = knotted_repo();
    // Limits run from none, through cuts in the middle, to one past every edge, where nothing is
    // cut.
    const std::uint64_t all = plain_graph(b.repo, ~std::uint64_t{0}).edges;
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{7}, all / 3, all / 2 + 1,
                                      all - 1, all, all + 5}) {
        const auto plain = plain_graph(b.repo, limit);
        const auto g = rm::build_symbol_graph(b.repo, limit);
        EXPECT_EQ(g.links.edge_count(), plain.edges) << limit;
        EXPECT_EQ(g.links.out_degree, plain.out_degree) << limit;
        EXPECT_EQ(incoming(g.links), plain.incoming) << limit;
        EXPECT_EQ(rm::page_rank(g.links, rm::RankExecution::Sequential).ranks, plain_page_rank(plain)) << limit;
    }
}

TEST(RepoMapGraphReference, HandBuiltListsKeepTheirOrderAndDropBadSources) {
    // Rows are incoming lists per target. In row 0, source 0 is the target itself and 9 is past
    // the three nodes, so both are dropped, leaving 2, 1, 2. Node 2 then has two edges out, and
    // node 1 has edges to nodes 0 and 2.
    const auto links = rm::links_from_lists({{2, 1, 2, 0, 9}, {}, {1}});
    EXPECT_EQ(incoming(links), (std::vector<std::vector<std::uint32_t>>{{2, 1, 2}, {}, {1}}));
    EXPECT_EQ(links.out_degree, (std::vector<std::uint32_t>{0, 2, 2}));
    EXPECT_EQ(links.edge_count(), 4u);
}

}  // namespace
