/*
 * Runs expand_diff_context over hand-built indexes and graphs to check each step of the expansion.
 * Changed line ranges pick the innermost symbols and give each a reason. The import graph yields
 * dependents up to the requested level, and callers and references become context symbols. Related
 * tests are found by import and then by name, and a token budget trims dependents and tests in
 * ranked order. modified() and expand() fill in defaults (no previous path, Modified, level 2,
 * budget 50000), and names, paths and relevances project results into plain vectors for
 * comparison.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "index/context_expander.hpp"
#include "index_change_support.hpp"

using namespace index_change_test;

namespace {

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The empty third field holds a previous path; RenamedFilesShowTheirNewPath fills it with the
// pre-rename name.
ChangedFileInput modified(std::string path, Ranges lines, std::optional<std::string> diff = std::nullopt) {
    return {std::move(path), std::move(lines), std::nullopt, std::move(diff), ContextChangeType::Modified};
}

DiffContext expand(const IndexFixture& f, const std::vector<ChangedFileInput>& changes, std::uint8_t level = 2,
                   std::uint32_t budget = 50000) {
    return expand_diff_context(f.index, f.graph, changes, level, budget);
}

std::vector<std::string> names(const std::vector<ContextSymbol>& symbols) {
    std::vector<std::string> out;
    for (const auto& s : symbols) out.push_back(s.name);
    return out;
}

std::vector<std::string> paths(const std::vector<ContextFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
}

std::vector<float> relevances(const std::vector<ContextFile>& files) {
    std::vector<float> out;
    for (const auto& f : files) out.push_back(f.relevance);
    return out;
}

using Names = std::vector<std::string>;

TEST(ContextExpander, DepthGivesTheLevel) {
    // Depth 1 and 2 map to levels 0 and 1. Depth 0, and any depth of 3 or more, maps to the top
    // level 2.
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {{0, 2}, {1, 0}, {2, 1}, {3, 2}, {100, 2}};
    for (const auto& [depth, level] : cases) EXPECT_EQ(expansion_level(depth), level) << depth;
}

TEST(ContextExpander, ChangedLinesFindTheInnermostSymbolOnce) {
    IndexFixture f;
    f.file("src/a.py", {{"Shape", 1, 30, IndexSymbolKind::Class},
                        {"area", 5, 10, IndexSymbolKind::Method, "def area(self)"},
                        {"twin_a", 40, 45},
                        {"twin_b", 40, 45},
                        {"tail", 50, 60}});
    struct Case {
        Ranges lines;
        Names expected;
    };
    // The twins are never both reported: over 1..60 twin_b loses to the earlier twin_a.
    const Case cases[] = {
        {{{6, 7}}, {"area"}},                      // a method inside a class: the smaller span
        {{{6, 6}, {9, 9}}, {"area"}},              // two lines of one symbol give it once
        {{{3, 3}, {7, 7}}, {"Shape", "area"}},
        {{{5, 3}}, {}},                            // start above end: no line
        {{{7, 7}}, {"area"}},
        {{{31, 39}}, {}},                          // outside every symbol
        {{{41, 41}}, {"twin_a"}},                  // equal spans: the earlier
        {{{1, 60}}, {"Shape", "area", "twin_a", "tail"}},
        {{{55, 55}, {1, 1}}, {"tail", "Shape"}},   // range order, then line order
    };
    for (const auto& c : cases) {
        const DiffContext got = expand(f, {modified("src/a.py", c.lines)});
        EXPECT_EQ(names(got.changed_symbols), c.expected);
    }
    // Two inputs for one file report a symbol once, so area from the first input is not repeated
    // by the second.
    const DiffContext twice = expand(f, {modified("src/a.py", {{6, 6}}), modified("src/a.py", {{1, 60}})});
    EXPECT_EQ(names(twice.changed_symbols), (Names{"area", "Shape", "twin_a", "tail"}));
    const DiffContext one = expand(f, {modified("src/a.py", {{6, 6}})});
    // The kind comes back as a lower-case string, and start_line comes from the symbol's span.
    const ContextSymbol& area = one.changed_symbols.at(0);
    EXPECT_EQ(area.kind, "method");
    EXPECT_EQ(area.file, "src/a.py");
    EXPECT_EQ(area.start_line, 5u);
    EXPECT_EQ(area.signature, "def area(self)");
    EXPECT_EQ(area.reason, "directly modified");
}

TEST(ContextExpander, ReasonsFollowTheClassification) {
    IndexFixture f;
    // parse has three incoming edges: u1's call, plus u2's reference and call. That gives the "3
    // callers" and "3 usages" below, so the count is edges rather than distinct users.
    f.file("src/lib.rs", {{"Config", 1, 5, IndexSymbolKind::Struct}, {"parse", 7, 9}, {"Alias", 11, 11,
                                                                                       IndexSymbolKind::TypeAlias}});
    f.file("src/user.rs", {{"u1", 1, 2}, {"u2", 3, 4}});
    f.calls("u1", "parse");
    f.references("u2", "parse");
    f.calls("u2", "parse");
    const Ranges all = {{1, 11}};
    struct Case {
        ContextChangeType type;
        std::optional<std::string> diff;
        Names reasons;
    };
    // The added line in the diff decides the class for every symbol in the file. A struct line
    // makes even parse a "type definition changed", a fn line makes each one a signature change,
    // and any other line is "directly modified". Without a diff, type-like kinds get "type
    // definition changed" and functions "directly modified". A deletion reports callers that will
    // break, and an added file is always "directly modified".
    const Case cases[] = {
        {ContextChangeType::Modified, "+struct Config {\n",
         {"type definition changed (0 usages)", "type definition changed (3 usages)",
          "type definition changed (0 usages)"}},
        {ContextChangeType::Modified, "+pub fn parse(s: &str) -> Ast {\n",
         {"signature changed (0 callers)", "signature changed (3 callers)", "signature changed (0 callers)"}},
        {ContextChangeType::Modified, "+use std::io;\n", {"directly modified", "directly modified", "directly modified"}},
        {ContextChangeType::Modified, std::nullopt,
         {"type definition changed (0 usages)", "directly modified", "type definition changed (0 usages)"}},
        {ContextChangeType::Deleted, std::nullopt,
         {"deleted (0 callers will break)", "deleted (3 callers will break)", "deleted (0 callers will break)"}},
        {ContextChangeType::Added, "+struct X {\n", {"directly modified", "directly modified", "directly modified"}},
    };
    for (const auto& c : cases) {
        const DiffContext got = expand(f, {{"src/lib.rs", all, std::nullopt, c.diff, c.type}});
        Names reasons;
        for (const auto& s : got.changed_symbols) reasons.push_back(s.reason);
        EXPECT_EQ(reasons, c.reasons) << c.diff.value_or("(no diff)");
        // The third symbol, a TypeAlias, is reported with the kind "type".
        EXPECT_EQ(got.changed_symbols.at(2).kind, "type");
    }
}

TEST(ContextExpander, ManyUsersMakeASymbolBreakingWithoutTheFlag) {
    IndexFixture f;
    const auto lib = f.file("src/lib.py", {{"core", 1, 9}});
    std::vector<SymbolSpec> users;
    for (int i = 0; i < 6; ++i) users.push_back({"user" + std::to_string(i), std::uint32_t(i * 2 + 1), std::uint32_t(i * 2 + 2)});
    const auto app = f.file("src/app.py", users);
    f.imports(app, lib);
    for (int i = 0; i < 3; ++i) f.calls("user" + std::to_string(i), "core");
    for (int i = 3; i < 6; ++i) f.references("user" + std::to_string(i), "core");
    // The change is reported as "directly modified", yet the six users still mark the callers "may
    // break".
    const DiffContext got = expand(f, {modified("src/lib.py", {{2, 2}})});
    EXPECT_EQ(got.changed_symbols.at(0).reason, "directly modified");
    Names reasons;
    for (const auto& s : got.context_symbols) reasons.push_back(s.name + ": " + s.reason);
    // Callers of a breaking symbol rank first; among equals the order of discovery
    // (references, then callers) stays.
    EXPECT_EQ(reasons, (Names{"user0: calls changed symbol (may break)", "user1: calls changed symbol (may break)",
                              "user2: calls changed symbol (may break)", "user3: references changed symbol",
                              "user4: references changed symbol", "user5: references changed symbol"}));
    EXPECT_EQ(relevances(got.dependent_files), (std::vector<float>{0.8f}));  // no breaking class, no 0.9
}

TEST(ContextExpander, LevelsDecideDependentsAndContextSymbols) {
    IndexFixture f;
    // The imports form a chain: core is imported by mid, mid by top, and mid also by test_mid. The
    // change adds a def line, so base gets a signature change.
    const auto core = f.file("src/core.py", {{"base", 1, 3}});
    const auto mid = f.file("src/mid.py", {{"middle", 1, 3}});
    const auto top = f.file("src/top.py", {{"upper", 1, 3}});
    const auto test_mid = f.file("tests/check_mid.py");
    f.imports(mid, core);
    f.imports(top, mid);
    f.imports(test_mid, mid);
    f.calls("middle", "base");
    const std::vector<ChangedFileInput> change = {
        {"src/core.py", {{1, 1}}, std::nullopt, "+def base():\n", ContextChangeType::Modified}};

    const DiffContext level0 = expand(f, change, 0);
    EXPECT_TRUE(level0.dependent_files.empty());
    EXPECT_TRUE(level0.context_symbols.empty());
    // At level 0 nothing past the changed file is reached.
    EXPECT_TRUE(level0.related_tests.empty());  // the test imports only a dependent file

    const DiffContext level1 = expand(f, change, 1);
    EXPECT_EQ(paths(level1.dependent_files), (Names{"src/mid.py"}));
    // At level 1 only direct importers are reached.
    EXPECT_EQ(relevances(level1.dependent_files), (std::vector<float>{0.9f}));  // a signature change breaks
    EXPECT_EQ(names(level1.context_symbols), (Names{"middle"}));
    EXPECT_EQ(level1.context_symbols[0].reason, "calls changed symbol (may break)");
    EXPECT_EQ(paths(level1.related_tests), (Names{"tests/check_mid.py"}));
    EXPECT_EQ(relevances(level1.related_tests), (std::vector<float>{0.95f}));

    const DiffContext level2 = expand(f, change, 2);
    // Level 2 adds the second hop at 0.5, and the test file is now listed among the dependents.
    EXPECT_EQ(paths(level2.dependent_files), (Names{"src/mid.py", "src/top.py", "tests/check_mid.py"}));
    EXPECT_EQ(relevances(level2.dependent_files), (std::vector<float>{0.9f, 0.5f, 0.5f}));
    (void)top;
}

TEST(ContextExpander, ImportCyclesEnd) {
    IndexFixture f;
    const auto a = f.file("src/a.py", {{"fa", 1, 2}});
    const auto b = f.file("src/b.py", {{"fb", 1, 2}});
    f.imports(a, b);
    f.imports(b, a);
    const DiffContext got = expand(f, {modified("src/a.py", {{1, 1}})});
    // b is listed once, and a, the changed file, is not listed as its own dependent even though b
    // imports it.
    EXPECT_EQ(paths(got.dependent_files), (Names{"src/b.py"}));
}

TEST(ContextExpander, RenamedFilesShowTheirNewPath) {
    IndexFixture f;
    f.file("a.py", {{"run", 1, 5}});
    f.file("tests/test_b.py");
    f.file("tests/test_a.py");
    // The index is searched under the old path a.py, but results carry the new path b.py.
    const DiffContext got = expand(f, {{"b.py", {{2, 2}}, "a.py", std::nullopt, ContextChangeType::Modified}});
    ASSERT_EQ(got.changed_symbols.size(), 1u);
    EXPECT_EQ(got.changed_symbols[0].file, "b.py");
    EXPECT_EQ(paths(got.related_tests), (Names{"tests/test_b.py"}));  // sought with the stem b
    // An old path that is not in the index finds nothing, either as symbols or as tests.
    const DiffContext unknown = expand(f, {{"c.py", {{2, 2}}, "gone.py", std::nullopt, ContextChangeType::Modified}});
    EXPECT_TRUE(unknown.changed_symbols.empty());
    EXPECT_TRUE(unknown.related_tests.empty());
}

TEST(ContextExpander, RelatedTestsByImportThenByName) {
    IndexFixture f;
    const auto parser = f.file("src/Parser.rs", {{"parse", 1, 5}});
    f.file("tests/parser_utils.rs");
    const auto imp = f.file("it/check_spec.rs");
    f.file("tests/lexer.rs");
    f.imports(imp, parser);
    // Related tests are still found at level 0. it/check_spec.rs comes first through its import,
    // and tests/parser_utils.rs follows by name. tests/lexer.rs matches neither way.
    const DiffContext got = expand(f, {modified("src/Parser.rs", {{1, 1}})}, 0);
    EXPECT_EQ(paths(got.related_tests), (Names{"it/check_spec.rs", "tests/parser_utils.rs"}));
    EXPECT_EQ(relevances(got.related_tests), (std::vector<float>{0.95f, 0.85f}));
    // A changed test file can be its own related test.
    const DiffContext self = expand(f, {modified("tests/parser_utils.rs", {{1, 1}})}, 0);
    EXPECT_EQ(paths(self.related_tests), (Names{"tests/parser_utils.rs"}));
}

TEST(ContextExpander, BudgetKeepsWhatFitsInRankedOrder) {
    IndexFixture f;
    const auto lib = f.file("src/lib.py", {{"f", 1, 2}}, 600);
    const auto d1 = f.file("src/d1.py", {}, 500);
    const auto d2 = f.file("src/d2.py", {}, 300);
    const auto t1 = f.file("tests/t1.py", {}, 100);
    const auto t2 = f.file("tests/t2.py", {}, 200);
    f.imports(d1, lib);
    f.imports(d2, lib);
    f.imports(t1, lib);
    f.imports(t2, lib);
    const auto change = std::vector<ChangedFileInput>{modified("src/lib.py", {{1, 1}})};
    // Dependents in ranked order: d1 (500), d2 (300), t1 (100), t2 (200); only the
    // changed files' 600 tokens count before them.
    const DiffContext got = expand(f, change, 1, 1000);
    EXPECT_EQ(paths(got.dependent_files), (Names{"src/d2.py", "tests/t1.py"}));
    EXPECT_TRUE(got.related_tests.empty());  // 600 + 300 + 100 leaves no room
    // Without the test files among the dependents: 300 stays, then 100 stays and 200 goes.
    IndexFixture g;
    const auto lib2 = g.file("src/lib.py", {{"f", 1, 2}}, 600);
    g.imports(g.file("src/d1.py", {}, 500), lib2);
    g.imports(g.file("src/d2.py", {}, 300), lib2);
    g.file("tests/test_lib.py", {}, 100);
    g.file("tests/lib_test.py", {}, 200);
    // Here tests are found only by name. After d1 is skipped and d2 leaves 100, test_lib (100)
    // fits and lib_test (200) does not.
    const DiffContext cut = expand(g, change, 1, 1000);
    EXPECT_EQ(paths(cut.dependent_files), (Names{"src/d2.py"}));
    EXPECT_EQ(paths(cut.related_tests), (Names{"tests/test_lib.py"}));
    // Budget 0 with changed tokens: nothing stays; the same file given twice counts twice.
    EXPECT_TRUE(expand(g, change, 1, 0).dependent_files.empty());
    // Two copies of the change count 1200 against 1500, which leaves 300, enough for d2 only.
    const DiffContext twice = expand(g, {change[0], change[0]}, 1, 1500);
    EXPECT_EQ(paths(twice.dependent_files), (Names{"src/d2.py"}));
    EXPECT_TRUE(twice.related_tests.empty());
    (void)d1, (void)d2, (void)t1, (void)t2;
}

TEST(ContextExpander, CraftedSpansAndIdsAnswerAtOnce) {
    IndexFixture f;
    // The spans reach the largest line number, and "backwards" (9..2) is never reported.
    f.file("src/huge.py", {{"whole", 1, 4294967295u}, {"inner", 4294967290u, 4294967295u}, {"backwards", 9, 2}});
    // The edges name ids that no symbol or file has, and these add no context symbols or
    // dependents.
    f.graph.symbol_called_by.emplace_back(0, 999999);  // callers that do not exist
    f.graph.file_imported_by.emplace_back(0, 77);
    f.graph.file_imported_by.emplace_back(77, 0);
    const auto start = std::chrono::steady_clock::now();
    const DiffContext got = expand(f, {modified("src/huge.py", {{1, 4294967295u}, {0, 4294967295u}})});
    // Visiting the four-billion-line ranges one line at a time could not finish within this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(names(got.changed_symbols), (Names{"whole", "inner"}));
    EXPECT_TRUE(got.context_symbols.empty());
    EXPECT_TRUE(got.dependent_files.empty());
}

TEST(ContextExpander, NothingKnownGivesNothing) {
    IndexFixture f;
    f.file("src/a.py", {{"fa", 1, 2}}, 10);
    // A path missing from the index gives nothing, and an empty change list gives empty results.
    const DiffContext got = expand(f, {modified("src/missing.py", {{1, 10000}})});
    EXPECT_TRUE(got.changed_symbols.empty() && got.related_tests.empty() && got.dependent_files.empty());
    const DiffContext none = expand(f, {});
    EXPECT_TRUE(none.changed_symbols.empty() && none.context_symbols.empty());
}

}  // namespace
