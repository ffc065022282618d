/*
 * Checks symbol ranking: rank_symbols builds the symbol graph from a repository and runs PageRank
 * over it. Each test compares degrees, incoming lists or scores either with hand-worked values or
 * with reference_page_rank run on an explicit edge list. The cases cover empty and edgeless
 * graphs, parallel edges, dangling nodes, self calls, homonyms, imports resolved through file
 * stems, the twenty-round cap, and sequential against threaded runs. Scores are compared to the
 * reference within 1e-12, because the reference adds in edge order, not in the order of each
 * target's incoming list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <tbb/task_arena.h>

#include "repomap/graph.hpp"
#include "repomap/pagerank.hpp"
#include "repomap/rank.hpp"
#include "repomap/repo_map.hpp"
#include "repomap_test_support.hpp"

namespace {

using namespace repomap_test;
namespace rm = tarvelline::repomap;

// PageRank written out plainly from its definition, over an explicit edge list.
struct Reference {
    std::vector<double> ranks;
    std::uint32_t iterations = 0;
};

// Counts out-degree with parallel edges included, starts every node at 1/n, spreads the rank of
// nodes without outgoing edges evenly, then adds each edge's share to its target; iterations
// counts the round that settles as well.
Reference reference_page_rank(std::size_t n, const std::vector<std::pair<int, int>>& edges) {
    const double d = 0.85;
    std::vector<int> out(n, 0);
    for (auto [s, t] : edges) ++out[s];
    Reference ref;
    ref.ranks.assign(n, 1.0 / n);
    while (ref.iterations < 20) {
        ++ref.iterations;
        double dangling = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (out[i] == 0) dangling += ref.ranks[i];
        std::vector<double> next(n, (1 - d) / n + d * dangling / n);
        for (auto [s, t] : edges) next[t] += ref.ranks[s] * d / out[s];
        double change = 0;
        for (std::size_t i = 0; i < n; ++i) change += std::fabs(ref.ranks[i] - next[i]);
        ref.ranks = next;
        if (change < 1e-6) break;
    }
    return ref;
}

using In = std::vector<std::vector<std::uint32_t>>;

// An empty repository and files without symbols both leave zero nodes, and then no round runs at
// all.
TEST(RepoMapRank, EmptyRepositoryRunsNoIteration) {
    RepoBuilder b;
    auto r = rm::rank_symbols(b.repo);
    EXPECT_TRUE(r.graph.nodes.empty());
    EXPECT_TRUE(r.node_scores.empty());
    EXPECT_EQ(r.iterations, 0u);
    b.file("a.py", {}).file("b.rs", {});
    r = rm::rank_symbols(b.repo);
    EXPECT_TRUE(r.node_scores.empty());
    EXPECT_EQ(r.iterations, 0u);
}

TEST(RepoMapRank, EdgelessGraphKeepsOneOverNAndStableTies) {
    RepoBuilder b;
    b.file("x/a.py", {fn("alpha"), fn("beta")}).file("x/b.py", {fn("gamma"), fn("delta"), fn("omega")});
    const auto r = rm::rank_symbols(b.repo);
    // With no edges every node dangles, so each round gives 0.15/5 + 0.85 × 1/5 = 0.2, the same as
    // the start; the change is 0 and one round ends it.
    EXPECT_EQ(r.iterations, 1u);
    for (double s : r.node_scores) {
        EXPECT_NEAR(s, 0.2, 1e-15);
        EXPECT_EQ(s, r.node_scores[0]);
    }
    rm::RepoMapOptions opts;
    opts.max_symbols = 10;
    const auto map = rm::build_repo_map(opts, b.repo);
    std::vector<std::string> names;
    for (const auto& k : map.key_symbols) names.push_back(k.name);
    // Equal scores keep node order among the key symbols.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "gamma", "delta", "omega"}));
}

TEST(RepoMapRank, HandWorkedGraphMatchesReference) {
    // A calls B twice (parallel edges), B -> C, C dangles; D calls A, C and an
    // unknown name; E imports "a", the stem of a.py, so it links to A, B, C.
    RepoBuilder b;
    b.file("a.py", {fn("A", {"B", "B"}), fn("B", {"C"}), fn("C")})
        .file("b.py", {fn("D", {"A", "C", "nothing"}), import_of("a")});
    const auto r = rm::rank_symbols(b.repo);
    ASSERT_EQ(r.graph.nodes.size(), 5u);
    // D's out-degree is 2 because the unknown name makes no edge; E's is 3 because the stem a
    // matches every symbol of a.py.
    EXPECT_EQ(r.graph.links.out_degree, (std::vector<std::uint32_t>{2, 1, 0, 2, 3}));
    EXPECT_EQ(incoming(r.graph.links), (In{{3, 4}, {0, 0, 4}, {1, 3, 4}, {}, {}}));

    const auto ref = reference_page_rank(5, {{0, 1}, {0, 1}, {1, 2}, {3, 0}, {3, 2}, {4, 0}, {4, 1}, {4, 2}});
    EXPECT_EQ(r.iterations, ref.iterations);
    double sum = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(r.node_scores[i], ref.ranks[i], 1e-12) << i;
        sum += r.node_scores[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // C gathers from B, D and E, and B from A twice and from E, while D has no incoming links, so
    // C > B > D.
    EXPECT_GT(r.node_scores[2], r.node_scores[1]);
    EXPECT_GT(r.node_scores[1], r.node_scores[3]);
}

TEST(RepoMapRank, IncomingLinksFollowSourceOrderNewestEdgeFirst) {
    // S's outgoing list, newest first: extends T2, then the calls reversed.
    RepoBuilder b;
    auto s = fn("S", {"T1", "T2", "T1"}, tarvelline::model::SymbolKind::Class);
    s.extends = "T2";
    s.implements = {"T3"};
    // S makes five edges: extends T2, implements T3, then calls T1, T2, T1; T1's list 3, 3, 4
    // shows one source's repeats kept together ahead of later sources.
    b.file("m.rb", {fn("T1"), fn("T2"), fn("T3"), s, fn("R", {"T1"})});
    const auto r = rm::rank_symbols(b.repo);
    EXPECT_EQ(r.graph.links.out_degree, (std::vector<std::uint32_t>{0, 0, 0, 5, 1}));
    EXPECT_EQ(incoming(r.graph.links), (In{{3, 3, 4}, {3, 3}, {3}, {}, {}}));
    const auto ref = reference_page_rank(5, {{3, 1}, {3, 2}, {3, 0}, {3, 1}, {3, 0}, {4, 0}});
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(r.node_scores[i], ref.ranks[i], 1e-12);
}

TEST(RepoMapRank, SelfCallsAddNoSelfEdge) {
    RepoBuilder b;
    // Both walks are listed under the name walk; a.go's own key is skipped, which leaves one edge
    // to b.go's walk.
    b.file("a.go", {fn("walk", {"walk"})}).file("b.go", {fn("walk")});
    const auto r = rm::rank_symbols(b.repo);
    // a.go's walk links to b.go's walk only; b.go's walk has no calls.
    EXPECT_EQ(incoming(r.graph.links), (In{{}, {0}}));
}

TEST(RepoMapRank, HomonymsInOneFileShareTheLastKey) {
    RepoBuilder b;
    b.file("a.py", {fn("dup", {"x"}), fn("dup"), fn("x")}).file("b.py", {fn("user", {"dup"})});
    const auto r = rm::rank_symbols(b.repo);
    // Both dups map to node 1, the last holder of the key a.py:dup; x is node 2 and user is node
    // 3.
    EXPECT_EQ(r.graph.key_holder, (std::vector<std::uint32_t>{1, 1, 2, 3}));
    // The first dup's call leaves from the second; "dup" names the key twice.
    EXPECT_EQ(r.graph.links.out_degree, (std::vector<std::uint32_t>{0, 1, 0, 2}));
    EXPECT_EQ(incoming(r.graph.links), (In{{}, {3, 3}, {1}, {}}));
    // Node 0 has no links of its own yet reports node 1's score, so a homonym is scored through
    // its key holder.
    EXPECT_EQ(r.node_scores[0], r.node_scores[1]);
    const auto ref = reference_page_rank(4, {{1, 2}, {3, 1}, {3, 1}});
    EXPECT_NEAR(r.node_scores[0], ref.ranks[1], 1e-12);
}

TEST(RepoMapRank, ImportsLinkBothWaysAndResolveFileStemsCaseSensitively) {
    RepoBuilder b;
    b.file("src/utils.py", {fn("helper"), fn("other")})
        .file("SRC/utils.py", {fn("shout")})
        .file("x.py", {import_of("src/utils"), import_of("os")})
        .file("y.py", {import_of("os"), fn("src/utils")});
    // The stem src/utils is matched case-sensitively, so SRC/utils.py's shout gets no edge; each
    // os import is listed under os and links only to the other one, since its own key is skipped.
    const auto r = rm::rank_symbols(b.repo);
    // Nodes: helper 0, other 1, shout 2, import src/utils 3, os 4, os 5, fn src/utils 6.
    EXPECT_EQ(incoming(r.graph.links), (In{{3}, {3}, {}, {}, {5}, {4}, {3}}));
}

TEST(RepoMapRank, PathStems) {
    const std::pair<const char*, const char*> cases[] = {
        {"app.test.tsx", "app.test"}, {"Main.PY", "Main.PY"}, {"src/utils.py", "src/utils"},
        {"types.d.ts", "types.d"}, {"x.hh", "x"}, {"x.h", "x"}, {"lib.gemspec", "lib"},
        {"a.exs", "a"}, {"a.R", "a.R"}, {"a.r", "a"}, {"README", "README"}, {".py", ""},
        {"dir.rs/file", "dir.rs/file"}, {"x.pyw", "x"}, {"m.fsscript", "m"},
    };
    // Only the last suffix is stripped, and only suffixes in these lower-case forms: .PY and .R
    // stay, .r goes; a dot in a directory name is kept, and .py alone leaves an empty stem.
    for (auto [path, stem] : cases) EXPECT_EQ(rm::path_stem(path), stem) << path;
}

TEST(RepoMapRank, GraphThatDoesNotSettleStopsAfterTwentyIterations) {
    RepoBuilder b;
    std::vector<tarvelline::model::Symbol> chain;
    // n9 calls the unknown n10 and so dangles; rank keeps flowing down the chain, and the test
    // expects the change not to fall under 1e-6 before the cap.
    for (int i = 0; i < 10; ++i) chain.push_back(fn("n" + std::to_string(i), {"n" + std::to_string(i + 1)}));
    b.file("c.py", chain);
    EXPECT_EQ(rm::rank_symbols(b.repo).iterations, 20u);
}

// A large tangled graph: many homonyms, so many parallel edges.
RepoBuilder tangled_repo(int files, int per_file) {
    RepoBuilder b;
    auto name = [](int k) { return std::string("s") + std::to_string(k); };
    for (int f = 0; f < files; ++f) {
        std::vector<tarvelline::model::Symbol> syms;
        for (int s = 0; s < per_file; ++s) {
            const int id = f * per_file + s;
            // Names wrap at 997, so 10000 symbols share 997 names, giving many homonyms and
            // parallel edges; the second call wraps at 1009, so s997 to s1008 resolve to nothing.
            syms.push_back(fn(name(id % 997), {name((id * 7 + 3) % 997), name((id * 13 + 5) % 1009)}));
        }
        // Each path is unique, while ten directories m0 to m9 are shared.
        b.file(std::string("m") + std::to_string(f % 10) + "/f" + std::to_string(f) + ".rs", syms);
    }
    return b;
}

TEST(RepoMapRank, ParallelRanksAreBitIdenticalToSequentialAndThreadCountFree) {
    const auto b = tangled_repo(400, 25);  // 10000 nodes, several blocks
    const auto g = rm::build_symbol_graph(b.repo);
    ASSERT_EQ(g.nodes.size(), 10000u);
    const auto seq = rm::page_rank(g.links, rm::RankExecution::Sequential);
    rm::PageRankResult one, many;
    // Arenas of one and eight threads show that the parallel result does not depend on the thread
    // count.
    tbb::task_arena(1).execute([&] { one = rm::page_rank(g.links, rm::RankExecution::Parallel); });
    tbb::task_arena(8).execute([&] { many = rm::page_rank(g.links, rm::RankExecution::Parallel); });
    EXPECT_EQ(seq.ranks, one.ranks);
    EXPECT_EQ(seq.ranks, many.ranks);
    EXPECT_EQ(seq.iterations, many.iterations);
}

TEST(RepoMapRank, NinetyNineAndOneHundredNodesGiveTheSameKeySymbolOrder) {
    // 99 ranked symbols; the 100th node is a trivial name nobody calls, so
    // the candidates are the same while PageRank moves onto the pool.
    auto build = [](bool hundredth) {
        RepoBuilder b;
        std::vector<tarvelline::model::Symbol> syms;
        auto f = [](int k) { return std::string("f") + std::to_string(k); };
        // Each f(i) calls f((31i + 7) mod 99) and f(i/3), so the 99 names get uneven scores.
        for (int i = 0; i < 99; ++i) syms.push_back(fn(f(i), {f((i * 31 + 7) % 99), f(i / 3)}));
        // get is a trivial name, so this node joins the graph but never the key symbols.
        if (hundredth) syms.push_back(fn("get"));
        b.file("lib/core.py", syms);
        return b;
    };
    rm::RepoMapOptions opts;
    opts.max_symbols = 99;
    const auto m99 = rm::build_repo_map(opts, build(false).repo);
    const auto m100 = rm::build_repo_map(opts, build(true).repo);
    ASSERT_EQ(m99.key_symbols.size(), 99u);
    ASSERT_EQ(m100.key_symbols.size(), 99u);
    for (std::size_t i = 0; i < 99; ++i) EXPECT_EQ(m99.key_symbols[i].name, m100.key_symbols[i].name) << i;
}

TEST(RepoMapRank, PageRankOnHandBuiltLinks) {
    // Rows given directly: 0 -> 1, 1 -> 0, 2 dangling.
    const rm::IncomingLinks links = rm::links_from_lists({{1}, {0}, {}});
    // Rows are incoming lists per target, so row 0 {1} is the edge 1 → 0.
    EXPECT_EQ(links.out_degree, (std::vector<std::uint32_t>{1, 1, 0}));
    const auto r = rm::page_rank(links, rm::RankExecution::Sequential);
    const auto ref = reference_page_rank(3, {{0, 1}, {1, 0}});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.ranks[i], ref.ranks[i], 1e-12);
    EXPECT_EQ(r.iterations, ref.iterations);
    // Rows that do not cover the nodes count as none.
    rm::IncomingLinks broken;
    broken.out_degree = {0, 0};
    const auto rb = rm::page_rank(broken);
    // Two nodes without rows rank as two dangling nodes, 0.5 each.
    EXPECT_NEAR(rb.ranks[0], 0.5, 1e-15);
}

}  // namespace
