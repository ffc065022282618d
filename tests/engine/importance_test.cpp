/*
 * Tests the file-importance scorer and its helpers. score_of scores each table case alone in a
 * one-file vector, and with_bonus redoes the symbol and role bonuses in float, so EXPECT_EQ can
 * compare exact bits instead of using a tolerance. Other tests check that scoring fills in
 * reference counts from calls and import symbols across all files. They also check that scoring
 * reorders the vector by falling score while keeping scan order on ties, and they cover the
 * score-to-word levels and the stable sort and range-reverse helpers on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "importance/file_importance.hpp"
#include "importance/file_order.hpp"
#include "importance/level.hpp"
#include "importance/stable_order.hpp"

namespace {

using tarvelline::parser::Symbol;
using tarvelline::parser::SymbolKind;
using tarvelline::scanner::RepoFile;
namespace imp = tarvelline::importance;

// The path is the relative path under "/repo/", and the symbols are placeholders named s0, s1, and
// so on, so a case can set its symbol count without parsing anything.
RepoFile make_file(const std::string& rel, std::size_t symbols = 0) {
    RepoFile f;
    f.path = "/repo/" + rel;
    f.relative_path = rel;
    for (std::size_t i = 0; i < symbols; ++i) {
        Symbol s;
        s.name = std::string("s").append(std::to_string(i));
        f.symbols.push_back(s);
    }
    return f;
}

// The file is copied into its own vector because score_file_importance works on the whole vector,
// counting references and reordering, and the caller's file is left unchanged.
float score_of(const RepoFile& f) {
    std::vector<RepoFile> one{f};
    imp::score_file_importance(one);
    return one[0].importance;
}

// The bonuses as the scorer applies them, in f32.
float with_bonus(float base, std::size_t symbols, bool role) {
    // Worked example: base 0.5 with 7 symbols adds min(7/50, 0.15) = 0.14, giving 0.64. With 10
    // symbols, 10/50 = 0.2 is capped at 0.15, and a role adds 0.1, giving 0.75. Each sum is capped
    // at 1.0.
    float s = std::min(base + std::min(static_cast<float>(symbols) / 50.0f, 0.15f), 1.0f);
    if (role) s = std::min(s + 0.1f, 1.0f);
    return s;
}

struct PathCase {
    const char* rel;
    std::size_t symbols;
    float expected;
};

// Expected values that include a bonus come from with_bonus rather than literals, because
// EXPECT_EQ compares exact floats and must see the same rounding as the scorer.
TEST(ImportanceScore, PathTable) {
    const PathCase cases[] = {
        {"src/main.rs", 0, 1.0f},
        {"tests/main.rs", 0, 0.15f},
        {"tests/main.rs", 20, 0.15f},                 // test files get no bonus
        {"node_modules/pkg/index.js", 10, 0.05f},     // vendor files get no bonus
        {"main.py", 0, 0.9f},
        {"__init__.py", 0, 0.9f},
        {"__main__.py", 0, 1.0f},
        {"LICENSE", 0, 0.5f},                          // the doc prefix needs the dot
        {"LICENSE.txt", 0, 0.35f},
        {"README.md", 0, 0.35f},
        {"Makefile", 0, 0.25f},
        {"package.json", 0, 0.25f},
        {"Makefile", 10, with_bonus(0.25f, 10, false)},  // config files do get bonuses
        {"src/parser.rs", 0, 0.5f},                    // "src/" at the start is not "/src/"
        {"web/src/parser.rs", 0, 0.75f},
        {"src/codegen/emit.rs", 0, 0.05f},             // contains "gen/"
        {"lib/spec.rb", 0, 0.15f},
        {"a/.github/workflows/ci.yml", 0, 0.25f},      // config pattern on the path
        {"Src/Main.RS", 0, 1.0f},                       // tests are case-blind
        {"src/utils.py", 0, with_bonus(0.5f, 0, true)},
        {"src/helpers/x.rs", 0, 0.5f},                 // role words count only in the name
        {"Middleware.ts", 0, with_bonus(0.5f, 0, true)},
        {"pkg/user_service.py", 10, with_bonus(0.5f, 10, true)},
        {"README.md", 10, with_bonus(0.35f, 10, false)},
        {"main.service.ts", 10, 1.0f},                 // 0.9 + 0.15 + 0.1 capped
        {"x/a.rs", 5, with_bonus(0.5f, 5, false)},
        {"x/a.rs", 7, with_bonus(0.5f, 7, false)},
        {"x/a.rs", 8, with_bonus(0.5f, 8, false)},
        {"x/a.rs", 1000, with_bonus(0.5f, 1000, false)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(score_of(make_file(c.rel, c.symbols)), c.expected) << c.rel << " with " << c.symbols;
    }
    // The documented figures of the bonuses.
    EXPECT_FLOAT_EQ(with_bonus(0.5f, 5, false), 0.6f);
    EXPECT_FLOAT_EQ(with_bonus(0.5f, 7, false), 0.64f);
    EXPECT_FLOAT_EQ(with_bonus(0.5f, 10, true), 0.75f);
    EXPECT_FLOAT_EQ(with_bonus(0.35f, 10, false), 0.5f);
}

TEST(ImportanceScore, NameRulesReadTheLastComponentOfPath) {
    RepoFile f = make_file("foo/main.rs");
    // src/main.rs scores 1.0, but here the last component of path is name.rs. The plain 0.5 shows
    // that the name rules read path and not relative_path.
    f.path = "/elsewhere/name.rs";
    EXPECT_EQ(score_of(f), 0.5f);
}

// A trailing slash or "." is dropped, so both "/a/b/" and "/a/b/." give "b". A final "..", the
// root, an empty path or a name that is not valid UTF-8 all give an empty name.
TEST(ImportanceScore, FinalFileName) {
    EXPECT_EQ(imp::final_file_name("/a/b/main.rs"), "main.rs");
    EXPECT_EQ(imp::final_file_name("/a/b/"), "b");
    EXPECT_EQ(imp::final_file_name("/a/b/."), "b");
    EXPECT_EQ(imp::final_file_name("/a/.."), "");
    EXPECT_EQ(imp::final_file_name("/"), "");
    EXPECT_EQ(imp::final_file_name(""), "");
    EXPECT_EQ(imp::final_file_name(std::string("/a/b\xff.rs")), "");
    // A name that is not valid UTF-8 scores from the path rules alone.
    RepoFile f = make_file("src/main.rs");
    f.path = std::string("/r/src/m\xff" "ain.rs");
    // With the name unreadable, no name rule fires, so the file drops from the 1.0 it earns as
    // src/main.rs to the 0.5 of src/parser.rs.
    EXPECT_EQ(score_of(f), 0.5f);
}

TEST(ImportanceScore, ReferenceCountsFromCallsAndImports) {
    std::vector<RepoFile> files{make_file("a.py"), make_file("b.py")};
    Symbol parse;
    parse.name = "parse";
    Symbol caller1;
    caller1.name = "c1";
    caller1.calls = {"parse", "os"};
    Symbol caller2;
    caller2.name = "c2";
    caller2.calls = {"parse"};
    Symbol imp_os;
    imp_os.name = "os";
    imp_os.kind = SymbolKind::Import;
    Symbol lonely;
    lonely.name = "lonely";
    lonely.references = 7;
    files[0].symbols = {parse, caller1, imp_os};
    Symbol caller3 = caller2;
    caller3.name = "c3";
    files[1].symbols = {caller2, caller3, lonely, imp_os};
    imp::score_file_importance(files);
    auto refs = [&](const std::string& name) {
        for (const auto& f : files)
            for (const auto& s : f.symbols)
                if (s.name == name) return s.references;
        // 999 marks a name not found, so a lost symbol fails every expectation below instead of
        // matching a real count.
        return 999u;
    };
    // parse is called by c1, c2 and c3 (c3 copies c2's calls) across both files, so the count is
    // 3.
    EXPECT_EQ(refs("parse"), 3u);
    EXPECT_EQ(refs("os"), 3u);  // one call plus two import symbols
    // Nothing calls or imports lonely, so it keeps the count of 7 it was given.
    EXPECT_EQ(refs("lonely"), 7u);
    EXPECT_EQ(refs("c1"), 0u);
}

// The x/ files tie at the plain score and must keep their scan order between src/main.rs (1.0) and
// tests/t.rs (0.15). The empty vector must score without failing.
TEST(ImportanceScore, OrdersByScoreKeepingScanOrderAmongEquals) {
    std::vector<RepoFile> files{make_file("x/a.rs"), make_file("tests/t.rs"), make_file("x/b.rs"),
                                make_file("src/main.rs"), make_file("x/c.rs")};
    imp::score_file_importance(files);
    std::vector<std::string> order;
    for (const auto& f : files) order.push_back(f.relative_path);
    EXPECT_EQ(order, (std::vector<std::string>{"src/main.rs", "x/a.rs", "x/b.rs", "x/c.rs", "tests/t.rs"}));

    std::vector<RepoFile> none;
    imp::score_file_importance(none);
    EXPECT_TRUE(none.empty());
}

// Each boundary (0.8, 0.6, 0.3) belongs to the lower word, and nextafter just above it gives the
// higher word. NaN fails every comparison and so falls to low, while +inf is critical.
TEST(ImportanceLevel, Boundaries) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float score;
        const char* word;
    } cases[] = {
        {1.0f, "critical"}, {0.9f, "critical"}, {0.8000001f, "critical"},
        {std::nextafter(0.8f, 1.0f), "critical"}, {0.8f, "high"}, {0.75f, "high"},
        {std::nextafter(0.6f, 1.0f), "high"}, {0.6f, "normal"}, {0.5f, "normal"}, {0.35f, "normal"},
        {std::nextafter(0.3f, 1.0f), "normal"}, {0.3f, "low"}, {0.25f, "low"}, {0.05f, "low"},
        {0.0f, "low"}, {-1.0f, "low"}, {nan, "low"}, {-inf, "low"}, {inf, "critical"},
    };
    for (const auto& c : cases) EXPECT_EQ(imp::importance_level(c.score), c.word) << c.score;
}

// Files are named f0, f1, and so on, so after sorting each name still gives the file's original
// index.
std::vector<RepoFile> files_with_scores(const std::vector<float>& scores) {
    std::vector<RepoFile> files;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        files.push_back(make_file("f" + std::to_string(i)));
        files.back().importance = scores[i];
    }
    return files;
}

TEST(SortFilesByImportance, StableDescending) {
    // Scores 0.5, 0.9, 0.5 and 1.0 sort to f3, f1, f0, f2, with the two 0.5 files left in input
    // order.
    auto files = files_with_scores({0.5f, 0.9f, 0.5f, 1.0f});
    imp::sort_files_by_importance(files);
    std::vector<std::string> order;
    for (const auto& f : files) order.push_back(f.relative_path);
    EXPECT_EQ(order, (std::vector<std::string>{"f3", "f1", "f0", "f2"}));

    auto equal = files_with_scores(std::vector<float>(50, 0.5f));
    imp::sort_files_by_importance(equal);
    for (std::size_t i = 0; i < equal.size(); ++i) EXPECT_EQ(equal[i].relative_path, "f" + std::to_string(i));
}

// std::stable_sort over indices, comparing by falling score, gives the expected order. Scores take
// only seven values, so ties are common and stability is checked at every size.
TEST(SortFilesByImportance, MatchesStdStableSortOnLargeInputs) {
    std::mt19937 rng(7);
    for (std::size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 20u, 21u, 33u, 100u, 1000u}) {
        std::vector<float> scores(n);
        for (auto& s : scores) s = static_cast<float>(rng() % 7) / 7.0f;
        auto files = files_with_scores(scores);
        std::vector<std::size_t> expected(n);
        for (std::size_t i = 0; i < n; ++i) expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
        imp::sort_files_by_importance(files);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(files[i].relative_path, "f" + std::to_string(expected[i])) << n;
    }
}

// NaN has no place in a strict order, so this test checks only that no record is lost or repeated
// and that each record keeps its own score.
TEST(SortFilesByImportance, NaNLosesAndDuplicatesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 rng(11);
    for (std::size_t n : {3u, 17u, 64u, 500u}) {
        std::vector<float> scores(n);
        for (auto& s : scores) s = (rng() % 3 == 0) ? nan : static_cast<float>(rng() % 5) / 5.0f;
        auto files = files_with_scores(scores);
        imp::sort_files_by_importance(files);
        ASSERT_EQ(files.size(), n);
        std::vector<std::string> seen;
        for (const auto& f : files) seen.push_back(f.relative_path);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "duplicate record";
        for (const auto& f : files) {
            // The index is read back from the name "fN". NaN never equals itself, so both sides
            // are tested with isnan.
            const std::size_t i = std::stoul(f.relative_path.substr(1));
            EXPECT_TRUE(std::isnan(f.importance) ? std::isnan(scores[i]) : f.importance == scores[i]);
        }
    }
}

TEST(SortFilesByImportance, ReverseFileRecords) {
    auto files = files_with_scores({0.1f, 0.2f, 0.3f, 0.4f});
    // The range is half-open, so positions 1 to 3 are reversed: f1, f2, f3 become f3, f2, f1.
    imp::reverse_file_records(files, 1, 4);
    EXPECT_EQ(files[0].relative_path, "f0");
    EXPECT_EQ(files[1].relative_path, "f3");
    EXPECT_EQ(files[3].relative_path, "f1");
    imp::reverse_file_records(files, 2, 9);  // out of range: untouched
    // A start past the end leaves the records untouched, just as an end beyond the size does.
    imp::reverse_file_records(files, 3, 1);
    EXPECT_EQ(files[1].relative_path, "f3");
}

}  // namespace
