/*
 * Builds a real git repository in a temporary directory with two tagged commits. A hand-made index
 * of v1's files, with symbols placed around the hunks, is saved into the repository's state
 * directory. changed_symbols, diff_context and analyze_impact then run against this repository.
 * The tests check the reported symbols and reasons, the kind filters, the refusal of option-like
 * revisions, the error messages, the diff text and its token total, working-tree mode, and the
 * impact-level thresholds. Only tests that call save_index see an index.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "git_test_support.hpp"
#include "index/changed_symbols.hpp"
#include "index/diff_context.hpp"
#include "index/impact.hpp"
#include "index/storage.hpp"
#include "index_change_support.hpp"
#include "tokenizer/core.hpp"

using namespace index_change_test;
using git_test::TempDir;

namespace {

using Names = std::vector<std::string>;

// changed_line is 1-based. Line i is replaced by the changed text, so 0 leaves every line as
// filler.
std::string filler(int lines, int changed_line = 0, const char* changed = "") {
    std::string out;
    for (int i = 1; i <= lines; ++i) out += i == changed_line ? std::string(changed) + "\n" : "# line " + std::to_string(i) + "\n";
    return out;
}

// A repository with two commits, v1 and v2:
//   src/lib.py      30 lines; line 15 changed (one hunk, new side 12..18)
//   src/gone.py     deleted
//   src/empty.py    emptied (a hunk with no new-side lines)
//   src/new.py      added, not in the index
//   src/old.py      renamed to src/renamed.py with line 2 changed
//   bin.dat         binary, changed (no hunks)
// and an index of v1's files whose symbols are placed around the hunks.
class ChangeAnalysisFixture : public ::testing::Test {
protected:
    // The fixed environment is set once for the whole suite, before any test runs git.
    static void SetUpTestSuite() { git_test::use_fixed_git_environment(); }

    // Each test gets a fresh repository, built from scratch.
    void SetUp() override {
        root_ = dir_.path() / "repo";
        std::filesystem::create_directories(root_ / "src");
        git_test::write_file(root_ / "src/lib.py", filler(30));
        git_test::write_file(root_ / "src/gone.py", "def g():\n    pass\n");
        git_test::write_file(root_ / "src/empty.py", "def e():\n    pass\n");
        git_test::write_file(root_ / "src/old.py", filler(6));
        git_test::write_file(root_ / "bin.dat", std::string("\0\1\2", 3));
        // v1 holds every original file.
        sh("git init -q -b main && git add . && git commit -qm one && git tag v1");
        git_test::write_file(root_ / "src/lib.py", filler(30, 15, "x = 15"));
        git_test::write_file(root_ / "src/empty.py", "");
        git_test::write_file(root_ / "src/new.py", "import os\n\nVALUE = os.sep\n");
        git_test::write_file(root_ / "bin.dat", std::string("\0\1\3", 3));
        sh("git rm -q src/gone.py && git mv src/old.py src/renamed.py");
        git_test::write_file(root_ / "src/renamed.py", filler(6, 2, "y = 2"));
        sh("git add -A && git commit -qm two && git tag v2");

        lib_ = f_.file("src/lib.py",
                       {{"ends_before", 1, 11},
                        {"ends_at_first", 5, 12, IndexSymbolKind::Class},
                        {"inside", 14, 16, IndexSymbolKind::Method, "def inside(self)"},
                        {"starts_at_last", 18, 20},
                        {"starts_after", 19, 25}},
                       400, 30);
        f_.file("src/gone.py", {{"g", 1, 2}}, 10, 2);
        f_.file("src/empty.py", {{"e", 1, 2}}, 10, 2);
        f_.file("src/renamed.py", {{"r", 1, 6, IndexSymbolKind::TypeAlias}}, 10, 6);
        // blob spans every line number, yet bin.dat has no hunks.
        f_.file("bin.dat", {{"blob", 1, 4294967295u}}, 10, 1);
        const auto app = f_.file("src/app.py", {{"main", 1, 4}}, 50, 4);
        // The test imports app, which imports lib, so the test is two hops from lib.
        const auto test = f_.file("tests/test_lib.py", {{"test_it", 1, 3}}, 20, 3);
        f_.imports(app, lib_);
        f_.imports(test, app);
        f_.calls("main", "inside");
    }

    // The ASSERTs return only from this helper, so a failed save still lets the calling test go
    // on.
    void save_index() {
        const std::string state = tarvelline::index::state_dir_of(root_.string());
        ASSERT_TRUE(save_symbol_index(state, f_.index).ok());
        ASSERT_TRUE(save_dep_graph(state, f_.graph).ok());
    }

    void sh(std::string_view script) { git_test::sh(root_, script); }
    std::string repo() const { return root_.string(); }

    TempDir dir_;
    std::filesystem::path root_;
    IndexFixture f_;
    std::uint32_t lib_ = 0;
};

Names symbol_lines(const std::vector<ChangedSymbol>& symbols) {
    Names out;
    for (const auto& s : symbols) out.push_back(s.file + " " + s.name + " " + s.kind + " " + s.change_type);
    return out;
}

// An error result is recorded as a failure and becomes an empty list, so the test keeps comparing.
std::vector<ChangedSymbol> changed(const std::string& repo, ChangedSymbolsOptions options) {
    auto result = changed_symbols(repo, options);
    if (auto* error = std::get_if<ChangedSymbolsError>(&result)) ADD_FAILURE() << message_of(*error);
    return std::get_if<std::vector<ChangedSymbol>>(&result) ? std::get<std::vector<ChangedSymbol>>(result)
                                                            : std::vector<ChangedSymbol>{};
}

TEST_F(ChangeAnalysisFixture, ChangedSymbolsOverlapHunksAndFollowFileChanges) {
    save_index();
    const auto got = changed(repo(), {"v1", "v2"});
    // Not reported: ends_at_first and starts_at_last (they meet only the context
    // lines of the hunk 12..18, whose changed line is 15), ends_before and
    // starts_after (outside it), src/empty.py (its hunk removes the only lines there
    // were), bin.dat (no hunks) and src/new.py (not indexed).
    EXPECT_EQ(symbol_lines(got), (Names{"src/gone.py g function deleted", "src/lib.py inside method modified",
                                         "src/renamed.py r type modified"}));
    const ChangedSymbol& inside = got.at(1);
    EXPECT_EQ(inside.line, 14u);
    EXPECT_EQ(inside.end_line, 16u);
    EXPECT_EQ(inside.signature, "def inside(self)");
    EXPECT_EQ(inside.visibility, "public");
    EXPECT_FALSE(got.at(0).signature);
}

TEST_F(ChangeAnalysisFixture, ChangedSymbolsKindFilters) {
    save_index();
    using Kinds = std::optional<std::vector<std::string>>;
    struct Case {
        Kinds kinds;
        Kinds exclude;
        std::size_t count;
    };
    // Kind names match without regard to case, since "Function" and "FUNCTION" both match g. r, a
    // TypeAlias, matches "type" but not "type_alias". An empty include list keeps nothing, while
    // an empty exclude list keeps all three.
    const Case cases[] = {
        {Kinds{{"Function"}}, std::nullopt, 1},
        {Kinds{{"type"}}, std::nullopt, 1},
        {Kinds{{"type_alias"}}, std::nullopt, 0},
        {Kinds{std::vector<std::string>{}}, std::nullopt, 0},
        {std::nullopt, Kinds{std::vector<std::string>{}}, 3},
        {std::nullopt, Kinds{{"FUNCTION", "method"}}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(changed(repo(), {"v1", "v2", c.kinds, c.exclude}).size(), c.count);
}

TEST_F(ChangeAnalysisFixture, ChangedSymbolsFailures) {
    // Before save_index no index file exists, and the error names the path it looked for.
    const auto missing = changed_symbols(repo(), {});
    ASSERT_TRUE(std::holds_alternative<ChangedSymbolsError>(missing));
    EXPECT_EQ(message_of(std::get<ChangedSymbolsError>(missing)),
              "Index not found at " + repo() + "/.tarvelline/index.bin");
    save_index();
    // Empty options compare HEAD with HEAD, which gives no symbols.
    EXPECT_TRUE(changed(repo(), {}).empty());  // HEAD against HEAD
    for (const char* bad : {"--output=x", "-p"}) {
        const auto refused = changed_symbols(repo(), {bad, "v2"});
        ASSERT_TRUE(std::holds_alternative<ChangedSymbolsError>(refused)) << bad;
        EXPECT_NE(message_of(std::get<ChangedSymbolsError>(refused)).find("refusing revision"), std::string::npos);
    }
    // No file named x was written, so the refused option never reached git.
    EXPECT_FALSE(std::filesystem::exists(root_ / "x"));
    const auto unknown = changed_symbols(repo(), {"nope", "v2"});
    ASSERT_TRUE(std::holds_alternative<ChangedSymbolsError>(unknown));
    EXPECT_EQ(message_of(std::get<ChangedSymbolsError>(unknown)).rfind("Git command failed: ", 0), 0u);
    // The "elsewhere" directory is never created.
    const auto not_repo = changed_symbols((dir_.path() / "elsewhere").string(), {});
    EXPECT_EQ(message_of(std::get<ChangedSymbolsError>(not_repo)), "Not a git repository");
}

DiffContextReport context_of(const std::string& repo, DiffContextOptions options) {
    auto result = diff_context(repo, options);
    EXPECT_TRUE(result.ok()) << result.error().message();
    return result.ok() ? result.value() : DiffContextReport{};
}

// Each line reads path, status, +additions, -deletions, and " diff" when diff text is present;
// bin.dat has none.
Names file_lines(const DiffContextReport& report) {
    Names out;
    for (const auto& f : report.changed_files)
        out.push_back(f.change.path + " " + std::string(tarvelline::git::change_type_name(f.change.status)) + " +" +
                      std::to_string(f.change.additions) + " -" + std::to_string(f.change.deletions) +
                      (f.diff ? " diff" : ""));
    return out;
}

Names context_lines(const DiffContextReport& report) {
    Names out;
    for (const auto& s : report.context_symbols) out.push_back(s.file + " " + s.name + ": " + s.reason);
    return out;
}

TEST_F(ChangeAnalysisFixture, DiffContextBetweenRevisions) {
    save_index();
    // The options are base, head, level, budget, and whether to include diff text.
    const DiffContextReport got = context_of(repo(), {"v1", "v2", 2, 50000, true});
    EXPECT_EQ(file_lines(got), (Names{"bin.dat Modified +0 -0", "src/empty.py Modified +0 -2 diff",
                                      "src/gone.py Deleted +0 -2 diff", "src/lib.py Modified +1 -1 diff",
                                      "src/new.py Added +3 -0 diff", "src/renamed.py Renamed +1 -1 diff"}));
    EXPECT_EQ(context_lines(got), (Names{
        "bin.dat blob: directly modified",                      // no hunks: the spans of its symbols
        "src/empty.py e: signature changed (0 callers)",        // no new-side lines: the spans too
        "src/lib.py inside: directly modified",                 // not ends_at_first, starts_at_last: context only
        "src/renamed.py r: type definition changed (0 usages)",
        "src/app.py main: references changed symbol",           // inside does not break its callers
    }));
    EXPECT_EQ(got.related_tests, (Names{"tests/test_lib.py"}));
    const std::string& lib_diff = *got.changed_files[3].diff;
    EXPECT_EQ(lib_diff,
              "diff --git a/src/lib.py b/src/lib.py\n--- a/src/lib.py\n+++ b/src/lib.py\n@@ -12,7 +12,7 @@\n"
              " # line 12\n # line 13\n # line 14\n-# line 15\n+x = 15\n # line 16\n # line 17\n # line 18\n");
    // The total equals the token count of every diff joined with newlines.
    std::string joined;
    for (const auto& f : got.changed_files) {
        if (!f.diff) continue;
        if (!joined.empty()) joined += "\n";
        joined += *f.diff;
    }
    EXPECT_EQ(got.total_tokens, tarvelline::tokenizer::count_tokens_for_model({true, true}, joined,
                                                                              tarvelline::model::TokenModel::Claude));
    // Turning the last option off drops the token total to 0.
    EXPECT_EQ(context_of(repo(), {"v1", "v2", 2, 50000, false}).total_tokens, 0u);
}

TEST_F(ChangeAnalysisFixture, DiffContextDefaultsAndWorkingTree) {
    save_index();
    // With default options and a clean tree nothing is reported, even though save_index has
    // written the untracked state directory.
    const DiffContextReport same = context_of(repo(), {});
    EXPECT_TRUE(same.changed_files.empty() && same.context_symbols.empty() && same.related_tests.empty());
    EXPECT_EQ(same.total_tokens, 0u);

    git_test::write_file(root_ / "src/lib.py", filler(30, 2, "changed = True"));
    git_test::write_file(root_ / "untracked.py", "u = 1\n");
    // Empty revisions compare the working tree with HEAD.
    const DiffContextReport tree = context_of(repo(), {"", "", 1, 50000, true});
    // The state directory, untracked too (its .gitignore covers only temporary
    // files), is the index's own and is left out.
    EXPECT_EQ(file_lines(tree), (Names{"src/lib.py Modified +0 -0 diff", "untracked.py Added +0 -0"}));
    // Against HEAD, line 2 changes and line 15 goes back: two hunks.
    EXPECT_EQ(context_lines(tree), (Names{"src/lib.py ends_before: directly modified",
                                          "src/lib.py inside: directly modified"}));
    EXPECT_GT(tree.total_tokens, 0u);
}

TEST_F(ChangeAnalysisFixture, DiffContextWithoutAnIndex) {
    // Without an index, files and tokens are still reported, but no symbols and no tests.
    const DiffContextReport got = context_of(repo(), {"v1", "v2", 2, 50000, true});
    EXPECT_EQ(got.changed_files.size(), 6u);
    EXPECT_TRUE(got.context_symbols.empty());
    EXPECT_TRUE(got.related_tests.empty());
    EXPECT_GT(got.total_tokens, 0u);
}

TEST_F(ChangeAnalysisFixture, DiffContextRefusesOptionLikeRevisions) {
    // An option-like revision is refused in either position.
    for (const char* bad : {"--output=x", "-R"}) {
        const auto refused = diff_context(repo(), {bad, "HEAD"});
        ASSERT_FALSE(refused.ok());
        EXPECT_NE(refused.error().message().find("refusing revision"), std::string::npos);
        EXPECT_FALSE(diff_context(repo(), {"HEAD", bad}).ok());
    }
    EXPECT_FALSE(std::filesystem::exists(root_ / "x"));
    EXPECT_EQ(diff_context((dir_.path() / "elsewhere").string(), {}).error().message(), "Not a git repository");
}

TEST_F(ChangeAnalysisFixture, ImpactOfWholeFiles) {
    const std::string state = tarvelline::index::state_dir_of(repo());
    const auto missing = analyze_impact(state, std::vector<std::string>{"src/lib.py"}, 2);
    ASSERT_TRUE(std::holds_alternative<ImpactLoadError>(missing));
    EXPECT_EQ(std::get<ImpactLoadError>(missing).which, ImpactLoadError::Which::Index);
    save_index();
    // The same file is named three ways. The summary counts three files changed, but each symbol
    // appears only once. Whole files are taken, so every lib symbol is affected, and
    // ends_at_first, a class, gets a type-definition reason.
    const std::vector<std::string> files = {"src/lib.py", "./src/lib.py", "src/lib.py"};
    const auto got = std::get<ImpactReport>(analyze_impact(state, files, 2));
    EXPECT_EQ(got.dependent_files, (Names{"src/app.py"}));
    EXPECT_EQ(got.test_files, (Names{"tests/test_lib.py"}));
    Names affected;
    for (const auto& s : got.affected_symbols) affected.push_back(s.name + ": " + s.impact_type);
    EXPECT_EQ(affected, (Names{"ends_before: directly modified", "ends_at_first: type definition changed (0 usages)",
                               "inside: directly modified", "starts_at_last: directly modified",
                               "starts_after: directly modified", "main: references changed symbol"}));
    // One dependent and six symbols stay within the "low" bounds of 5 and 10 checked below.
    EXPECT_EQ(got.impact_level, "low");
    EXPECT_EQ(got.summary, "3 files changed, 1 dependents affected, 6 symbols impacted, 1 tests related");
    const auto none = std::get<ImpactReport>(analyze_impact(state, {}, 2));
    EXPECT_EQ(none.summary, "0 files changed, 0 dependents affected, 0 symbols impacted, 0 tests related");
    EXPECT_EQ(none.impact_level, "low");
}

TEST(ImpactLevel, Thresholds) {
    // The boundaries are 5/10 for low, 10/20 for medium and 20/50 for high. Crossing either bound
    // is enough to raise the level, so (6, 0) and (0, 11) are both medium.
    const std::tuple<std::size_t, std::size_t, const char*> cases[] = {
        {0, 0, "low"},      {5, 10, "low"},      {6, 0, "medium"},  {0, 11, "medium"}, {10, 20, "medium"},
        {11, 0, "high"},    {0, 21, "high"},     {20, 50, "high"},  {21, 0, "critical"}, {0, 51, "critical"},
    };
    for (const auto& [d, s, level] : cases) EXPECT_EQ(impact_level(d, s), level) << d << " " << s;
}

TEST_F(ChangeAnalysisFixture, ACraftedSpanToTheLastLineAnswersAtOnce) {
    save_index();  // bin.dat has no hunks and a symbol spanning every line number
    const auto start = std::chrono::steady_clock::now();
    // Level 3 runs without diff text, and bin.dat sorts first, which puts blob at index 0.
    const DiffContextReport got = context_of(repo(), {"v1", "v2", 3, 50000, false});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(got.context_symbols.at(0).name, "blob");
}

}  // namespace
