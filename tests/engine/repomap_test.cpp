/*
 * Checks how a repository map is assembled. Key symbols are chosen from ranked symbols under a
 * limit taken from the budget, with their record fields and summaries. The module graph is built
 * from first path components. The file index is ordered by importance word and cut to the token
 * budget. The tests also cover the summary text and token estimate, and map_held_repository, which
 * works on a scored, filtered copy. map_of fills RepoMapOptions for build_repo_map, and key_names
 * reduces a map to names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repomap/file_index.hpp"
#include "repomap/key_symbols.hpp"
#include "repomap/map_method.hpp"
#include "repomap/module_graph.hpp"
#include "repomap/repo_map.hpp"
#include "repomap_test_support.hpp"

namespace {

using namespace repomap_test;
namespace rm = tarvelline::repomap;
using tarvelline::model::TokenModel;

// Defaults to a budget of 2000 counted with the Claude token model.
rm::RepoMap map_of(const tarvelline::model::Repository& repo, std::optional<std::uint64_t> max_symbols,
                   std::uint32_t budget = 2000, TokenModel model = TokenModel::Claude) {
    rm::RepoMapOptions o;
    o.max_symbols = max_symbols;
    o.map_budget = budget;
    o.model = model;
    return rm::build_repo_map(o, repo);
}

std::vector<std::string> key_names(const rm::RepoMap& m) {
    std::vector<std::string> v;
    for (const auto& k : m.key_symbols) v.push_back(k.name);
    return v;
}

TEST(RepoMapKeySymbols, LimitDefaultsFromTheBudget) {
    rm::RepoMapOptions o;
    // Every pair fits budget / 20 held between 5 and 500: 2000 gives 100, 99 drops to the floor of
    // 5, and 10000 and 4000000000 reach the cap of 500.
    const std::pair<std::uint32_t, std::uint64_t> cases[] = {{0, 5}, {99, 5}, {2000, 100}, {10000, 500}, {4000000000u, 500}};
    for (auto [budget, limit] : cases) {
        o.map_budget = budget;
        EXPECT_EQ(rm::key_symbol_limit(o), limit) << budget;
    }
    // An explicit max_symbols overrides the budget, even when it is 0.
    o.max_symbols = 0;
    EXPECT_EQ(rm::key_symbol_limit(o), 0u);
}

TEST(RepoMapKeySymbols, SkipsImportsAndTrivialNamesAndKeepsNodeOrderOnTies) {
    RepoBuilder b;
    // Imports and the trivial names get, Len, __init__ and ToString are left out, so the check
    // ignores case; no edges exist, so the result keeps node order.
    b.file("x/a.py", {import_of("os"), fn("get"), fn("Len"), fn("__init__"), fn("walk")})
        .file("x/b.py", {fn("ToString"), fn("parse"), fn("İd")});
    // "İd" lower-cases to "i̇d", which is not "id".
    EXPECT_EQ(key_names(map_of(b.repo, 10)), (std::vector<std::string>{"walk", "parse", "İd"}));

    RepoBuilder only;
    only.file("a.rs", {import_of("std"), fn("new"), fn("clone", {"new"})});
    const auto m = map_of(only.repo, 10);
    // new is kept while clone is dropped, and clone's call gives new its one incoming edge.
    EXPECT_EQ(key_names(m), std::vector<std::string>{"new"});
    RepoBuilder none;
    none.file("a.rs", {import_of("std"), fn("clone"), fn("get", {"clone"})});
    EXPECT_TRUE(map_of(none.repo, 10).key_symbols.empty());
}

TEST(RepoMapKeySymbols, EntryPointsAreBoostedButReportUnboostedScores) {
    RepoBuilder b;
    b.file("src/util.rs", {fn("helper"), fn("main")})
        .file("src/main.rs", {fn("parse_args")})
        .file("src/other.rs", {fn("Other")})
        .file("tools/cmd/x.go", {fn("inCmd")});
    const auto m = map_of(b.repo, 10);
    // main leads by its name, parse_args and inCmd follow by their paths main.rs and cmd/, and
    // then the rest come in node order.
    EXPECT_EQ(key_names(m), (std::vector<std::string>{"main", "parse_args", "inCmd", "helper", "Other"}));
    // Five nodes without edges each score 1/5, and importance reports that raw score.
    for (const auto& k : m.key_symbols) EXPECT_FLOAT_EQ(k.importance, 0.2f);
    EXPECT_EQ(m.key_symbols[0].rank, 1u);
    EXPECT_EQ(m.key_symbols[4].rank, 5u);

    // DOMAIN.rs lower-cased ends in main.rs, so the check ignores case and looks only at the
    // suffix.
    EXPECT_TRUE(rm::is_entry_point_path("Src/DOMAIN.rs"));  // plain suffix test
    EXPECT_TRUE(rm::is_entry_point_path("a/cmd/b.txt"));
    EXPECT_FALSE(rm::is_entry_point_path("src/lib.rs.bak"));
    EXPECT_TRUE(rm::is_entry_point_symbol_name("Bootstrap"));
    EXPECT_FALSE(rm::is_entry_point_symbol_name("mainly"));
}

TEST(RepoMapKeySymbols, RankedByPageRankAndCut) {
    RepoBuilder b;
    b.file("core/a.py", {fn("hub"), fn("leaf")})
        .file("core/b.py", {fn("u1", {"hub"}), fn("u2", {"hub", "leaf"}), fn("u3", {"hub"})});
    // hub has three callers and leaf has one, so a limit of 2 cuts the callers and hub scores
    // higher.
    const auto m = map_of(b.repo, 2);
    EXPECT_EQ(key_names(m), (std::vector<std::string>{"hub", "leaf"}));
    EXPECT_GT(m.key_symbols[0].importance, m.key_symbols[1].importance);
}

TEST(RepoMapKeySymbols, RecordFields) {
    RepoBuilder b;
    auto t = fn("Alias", {}, SymbolKind::TypeAlias);
    t.start_line = 42;
    t.references = 3;
    t.signature = "type Alias = u8";
    b.file("lib/types.rs", {t});
    const auto m = map_of(b.repo, 5);
    ASSERT_EQ(m.key_symbols.size(), 1u);
    const auto& k = m.key_symbols[0];
    EXPECT_EQ(k.name, "Alias");
    // TypeAlias reports kind type; with no docstring the summary falls back to the signature, and
    // the lone node's score of 1/1 gives importance 1.0.
    EXPECT_EQ(k.kind, "type");
    EXPECT_EQ(k.file, "lib/types.rs");
    EXPECT_EQ(k.line, 42u);
    EXPECT_EQ(k.signature, "type Alias = u8");
    EXPECT_EQ(k.summary, "type Alias = u8");
    EXPECT_EQ(k.references, 3u);
    EXPECT_EQ(k.rank, 1u);
    EXPECT_EQ(k.importance, 1.0f);
}

TEST(RepoMapKeySymbols, Summaries) {
    auto with = [](std::optional<std::string> doc, std::optional<std::string> sig) {
        auto s = fn("f");
        s.docstring = std::move(doc);
        s.signature = std::move(sig);
        return rm::symbol_summary(s);
    };
    // The first non-blank docstring line is taken, trimmed of spaces and carriage returns.
    EXPECT_EQ(with("\n  \r\n  First line.  \r\nSecond", "fn f()"), "First line.");
    EXPECT_EQ(with(" \n\t\n", "  fn f()\n"), "fn f()");  // blank docstring counts as none
    EXPECT_EQ(with(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(with("\n\n", " "), std::nullopt);
    const std::string s120(120, 'x');
    EXPECT_EQ(with(s120, std::nullopt), s120);
    // Up to 120 characters pass whole; 121 are cut to 120 and ... is added.
    EXPECT_EQ(with(s120 + "y", std::nullopt), s120 + "...");
    // Characters, not bytes; white space before the cut is dropped.
    const std::string wide = std::string(118, 'a') + "  é" + "zzz";
    // 118 a's and two spaces fill the 120 characters, so the cut ends on spaces, which are
    // dropped.
    EXPECT_EQ(with(wide, std::nullopt), std::string(118, 'a') + "...");
    std::string accents;
    for (int i = 0; i < 121; ++i) accents += "é";
    // 121 é take 242 bytes; the cut keeps 120 characters, which is 240 bytes.
    EXPECT_EQ(with(accents, std::nullopt), accents.substr(0, 240) + "...");
    // A line holding only an ideographic space counts as blank, and no-break spaces are trimmed.
    EXPECT_EQ(rm::first_text_line("\u3000\n\u00A0x\u00A0\n"), "x");
}

TEST(RepoMapModuleGraph, NodesEdgesAndWeights) {
    RepoBuilder b;
    b.file("api/v1/h.py", {import_of("os"), fn("handle", {"store", "store", "nowhere", "handle_local"}), fn("handle_local")})
        .file("setup.py", {fn("setup_it", {"handle"})})
        .file("core/os_shim.py", {import_of("os"), fn("store")})
        .file("api/v2/x.py", {});
    b.repo.files[0].token_count.claude = 10;
    b.repo.files[0].token_count.o200k = 1;
    b.repo.files[3].token_count.claude = 5;
    const auto g = rm::build_module_graph(b.repo, TokenModel::Claude);
    // Modules are first path components, and a root file is its own module, in order of first
    // appearance; api holds v1/h.py and v2/x.py, so it has 2 files and 10 + 5 tokens.
    ASSERT_EQ(g.nodes.size(), 3u);
    EXPECT_EQ(g.nodes[0].name, "api");
    EXPECT_EQ(g.nodes[0].files, 2u);
    EXPECT_EQ(g.nodes[0].tokens, 15u);
    EXPECT_EQ(g.nodes[1].name, "setup.py");
    EXPECT_EQ(g.nodes[2].name, "core");
    // api -> core: the import of os (last defined in core) and two calls of store.
    ASSERT_EQ(g.edges.size(), 2u);
    EXPECT_EQ(g.edges[0].from, "api");
    EXPECT_EQ(g.edges[0].to, "core");
    // api → core weighs 3: the os import and two calls of store. handle_local stays inside api and
    // nowhere resolves to nothing.
    EXPECT_EQ(g.edges[0].weight, 3u);
    EXPECT_EQ(g.edges[1].from, "setup.py");
    EXPECT_EQ(g.edges[1].to, "api");
    EXPECT_EQ(g.edges[1].weight, 1u);
    // Gpt4o reads the o200k counts, so api totals 1.
    EXPECT_EQ(rm::build_module_graph(b.repo, TokenModel::Gpt4o).nodes[0].tokens, 1u);
    EXPECT_EQ(rm::module_of_path("README"), "README");
    // A leading slash yields an empty first component.
    EXPECT_EQ(rm::module_of_path("/abs"), "");
}

TEST(RepoMapFileIndex, OrderedByWordAndCutToTheBudget) {
    RepoBuilder b;
    const float scores[] = {0.8f, 0.3f, 0.81f, 0.5f, 0.61f, 0.9f};
    for (int i = 0; i < 6; ++i) b.file("f" + std::to_string(i), {}, scores[i]);
    b.repo.files[2].token_count.claude = 77;
    auto idx = rm::build_file_index(b.repo, TokenModel::Claude, 0, 0);
    std::vector<std::string> order, words;
    for (const auto& e : idx) {
        order.push_back(e.path);
        words.push_back(e.importance);
        EXPECT_FALSE(e.summary.has_value());
    }
    // Ordered by word, with ties in file order: f2 (0.81) comes before f5 (0.9) because both are
    // critical, and f0 comes before f4 in high.
    EXPECT_EQ(order, (std::vector<std::string>{"f2", "f5", "f0", "f4", "f3", "f1"}));
    EXPECT_EQ(words, (std::vector<std::string>{"critical", "critical", "high", "high", "normal", "low"}));
    EXPECT_EQ(idx[0].tokens, 77u);

    RepoBuilder many;
    for (int i = 0; i < 200; ++i) many.file(std::string("g") + std::to_string(i), {});
    // The counts fit room = budget − 100 − 25 per symbol, one entry per 10 tokens: 2000 − 100 −
    // 1250 = 650 gives 65, and 110 − 100 = 10 gives 1; a room under one entry leaves the index
    // uncut.
    EXPECT_EQ(rm::build_file_index(many.repo, TokenModel::Claude, 2000, 50).size(), 65u);
    EXPECT_EQ(rm::build_file_index(many.repo, TokenModel::Claude, 1000, 50).size(), 200u);  // nothing left: no cut
    EXPECT_EQ(rm::build_file_index(many.repo, TokenModel::Claude, 109, 0).size(), 200u);    // 9 left: no cut
    EXPECT_EQ(rm::build_file_index(many.repo, TokenModel::Claude, 110, 0).size(), 1u);
    EXPECT_EQ(rm::build_file_index(many.repo, TokenModel::Claude, 4000000000u, 0).size(), 200u);
}

TEST(RepoMapAssembly, SummaryAndTokenEstimate) {
    RepoBuilder b;
    b.repo.name = "demo";
    b.repo.metadata.total_files = 12;
    b.repo.metadata.total_lines = 345;
    b.repo.metadata.languages.push_back({"rust", 7, 300, 58.3f});
    b.repo.metadata.languages.push_back({"python", 5, 45, 41.7f});
    b.file("src/a.rs", {fn("alpha")}).file("lib/b.rs", {fn("beta")}).file("src/c.rs", {fn("gamma")})
        .file("tools/d.rs", {fn("delta")}).file("zz/e.rs", {fn("eps")});
    auto m = map_of(b.repo, 50);
    // Five modules hold symbols, yet only src, lib and tools are named, in order of first
    // appearance.
    EXPECT_EQ(m.summary, "Repository: demo (12 files, 345 lines)\nPrimary language: rust\nKey modules: src, lib, tools");
    // The estimate is 25 per key symbol, 10 per file index entry, plus 100: 125 + 50 + 100 = 275.
    EXPECT_EQ(m.token_count, 25u * 5 + 10u * 5 + 100);

    m = map_of(b.repo, 0);
    // With no key symbols the key modules line stays empty, even though files remain.
    EXPECT_TRUE(m.key_symbols.empty());
    EXPECT_EQ(m.summary, "Repository: demo (12 files, 345 lines)\nPrimary language: rust\nKey modules: ");
    EXPECT_EQ(m.token_count, 100u + 10 * m.file_index.size());

    RepoBuilder empty;
    empty.repo.name = "void";
    m = map_of(empty.repo, std::nullopt);
    // With no languages the primary language is unknown, and an empty repository costs only the
    // fixed 100.
    EXPECT_EQ(m.summary, "Repository: void (0 files, 0 lines)\nPrimary language: unknown\nKey modules: ");
    EXPECT_EQ(m.token_count, 100u);
    EXPECT_TRUE(m.module_graph.nodes.empty());
    EXPECT_TRUE(m.file_index.empty());
}

TEST(RepoMapMethod, WorksOnACopyAndScoresFiles) {
    RepoBuilder b;
    b.repo.name = "held";
    b.file("notes/readme_extra.txt", {}).file("src/main.rs", {fn("main", {"run"}), fn("run")});
    b.repo.files[0].content = "text";
    b.repo.metadata.total_files = 2;
    const auto before = b.repo.files[0].relative_path;
    // The map is built from a copy, so the held files keep their paths, importance 0.5, content
    // and zero references.
    const auto m = rm::map_held_repository(b.repo, 2000, 50);
    // The held repository is untouched.
    EXPECT_EQ(b.repo.files[0].relative_path, before);
    EXPECT_EQ(b.repo.files[0].importance, 0.5f);
    EXPECT_EQ(b.repo.files[0].content, "text");
    EXPECT_EQ(b.repo.files[1].symbols[0].references, 0u);
    // The copy was scored: main.rs (critical) leads the file index.
    ASSERT_EQ(m.file_index.size(), 2u);
    EXPECT_EQ(m.file_index[0].path, "src/main.rs");
    EXPECT_EQ(m.file_index[0].importance, "critical");
    ASSERT_EQ(m.key_symbols.size(), 2u);
    // run comes first, with main's call as its one reference, counted on the copy.
    EXPECT_EQ(m.key_symbols[0].name, "run");
    EXPECT_EQ(m.key_symbols[0].references, 1u);  // counted on the copy
    EXPECT_EQ(m.token_count, 25u * 2 + 10u * 2 + 100);
    EXPECT_EQ(m.summary, "Repository: held (2 files, 0 lines)\nPrimary language: unknown\nKey modules: src");
}

TEST(RepoMapMethod, DropsDefaultIgnoredAndTestFilesFromTheCopyOnly) {
    RepoBuilder b;
    b.repo.name = "held";
    b.repo.metadata.total_files = 4;  // the scan's totals stay in the summary
    b.file("node_modules/pkg/index.js", {fn("vendored")})
        .file("src/app.test.ts", {fn("checkApp", {"serve"})})
        .file("src/server.ts", {fn("serve")})
        .file("lib/util.ts", {fn("helpers")});
    const auto m = rm::map_held_repository(b.repo, 2000, 50);
    ASSERT_EQ(b.repo.files.size(), 4u);
    std::vector<std::string> paths;
    for (const auto& e : m.file_index) paths.push_back(e.path);
    // node_modules and the test file are dropped from the copy only; the held repository still has
    // all four files.
    EXPECT_EQ(paths, (std::vector<std::string>{"src/server.ts", "lib/util.ts"}));
    EXPECT_EQ(key_names(m), (std::vector<std::string>{"serve", "helpers"}));
    EXPECT_EQ(m.key_symbols[0].references, 0u);  // its only caller was a test file
    // The summary reports the held metadata's 4 files although the map saw only two.
    EXPECT_EQ(m.summary, "Repository: held (4 files, 0 lines)\nPrimary language: unknown\nKey modules: src, lib");
}

}  // namespace
