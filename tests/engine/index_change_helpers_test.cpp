/*
 * Tests the line-level helpers that change analysis builds on. They cover the test-path and
 * file-stem rules, a walker that reports the innermost span over each stretch of lines, matching
 * of changed-line touches against spans, the innermost span enclosing a removal point, and the
 * extraction of added runs and removal points from unified-diff hunks. Several tests compare a
 * real helper with a brute-force reference written here (innermost_by_line, overlaps_plainly),
 * over fixed or pseudo-random inputs. Diff text goes through parse_unified_diff and then
 * add_hunk_changes, so the ChangedLines expectations depend on both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "git/unified_diff.hpp"
#include "index/changed_lines.hpp"
#include "index/hunk_overlaps.hpp"
#include "index/innermost_spans.hpp"
#include "index/test_paths.hpp"

using namespace tarvelline::index;

namespace {

// "test" or "spec" may sit inside a word: "latest" and "inspect" both count. "te/st.rs" does not
// count because the slash splits the letters, and the empty path does not count either.
TEST(TestPaths, TestOrSpecAnywhereInTheLowerCasedPath) {
    const std::pair<const char*, bool> cases[] = {
        {"src/latest.rs", true},  {"lib/inspect.py", true}, {"TESTS/Util.rs", true},
        {"Spec/Models.rb", true}, {"tests/util.py", true},  {"src/main.rs", false},
        {"", false},              {"te/st.rs", false},      {"\xC4\xB0TEST.rs", true},  // "İ" lower-cases to two characters
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(is_test_path(path), expected) << path;
}

// The stem is the last component without its final extension. So "a.b.c" gives "a.b" and "dir/x."
// gives "x", while a leading dot on its own stays, as in ".env". For "..foo" the last dot is at
// index 1, which leaves ".". A trailing slash still yields "src", but ".." and the empty path give
// no stem.
TEST(TestPaths, FileStem) {
    const std::pair<const char*, std::optional<std::string_view>> cases[] = {
        {"src/Parser.rs", "Parser"}, {"lib/.env", ".env"}, {"a.b.c", "a.b"}, {"noext", "noext"},
        {"dir/x.", "x"},             {"a/..", std::nullopt}, {"", std::nullopt}, {"src/", "src"},
        {"..foo", "."},
    };
    for (const auto& [path, stem] : cases) EXPECT_EQ(file_stem(path), stem) << path;
}

// The patterns come from the stem "parser". "parser.rs" has that stem but no test marker, so it
// misses, and "tests/lexer.rs" misses because its stem differs.
TEST(TestPaths, NamePatternsOfTheLowerCasedStem) {
    const TestNamePatterns parser("src/Parser.rs");
    for (const char* hit : {"tests/parser_utils.rs", "src/parser_test.go", "test_parser.py", "a/parser.test.ts",
                            "a/parser.spec.js", "test/parser.rs", "__tests__/parser.tsx"})
        EXPECT_TRUE(parser.matched_by(hit)) << hit;
    for (const char* miss : {"tests/lexer.rs", "parser.rs", "spec/parser.rb", "tests/Parser.rs"})
        EXPECT_FALSE(parser.matched_by(miss)) << miss;  // paths are lower-cased by the caller
    // A path with no stem gives no patterns, while a dot-file stem such as ".env" still gives
    // some.
    EXPECT_TRUE(TestNamePatterns("a/..").empty());
    EXPECT_FALSE(TestNamePatterns("lib/.env").empty());
}

// The innermost span at each line, by brute force over the lines.
std::vector<std::uint32_t> innermost_by_line(const std::vector<LineRange>& spans, std::uint32_t first,
                                             std::uint32_t last) {
    // For each line, the reference keeps the covering span with the smallest last-minus-first. The
    // strict < keeps the lower index on ties, so the twin {12, 20} at index 3 beats index 4. A
    // backwards span such as {30, 29} fails the cover check on every line and is never chosen.
    std::vector<std::uint32_t> out;
    // A 64-bit counter lets last be 4294967295 without the ++ wrapping to 0 and looping forever.
    for (std::uint64_t line = first; line <= last; ++line) {
        std::optional<std::uint32_t> best;
        for (std::uint32_t i = 0; i < spans.size(); ++i) {
            if (spans[i].first > line || spans[i].last < line) continue;
            const auto size = [&](std::uint32_t k) { return std::uint64_t{spans[k].last} - spans[k].first; };
            if (!best || size(i) < size(*best)) best = i;
        }
        if (best && (out.empty() || out.back() != *best)) out.push_back(*best);
    }
    return out;
}

// Takes the walker by non-const reference because walk_unseen remembers what it has reported; a
// second walk over the same lines reports nothing.
std::vector<std::uint32_t> walked(InnermostSpans& spans, std::uint64_t first, std::uint64_t last) {
    std::vector<std::uint32_t> out;
    spans.walk_unseen(first, last, [&](std::uint32_t i) { out.push_back(i); });
    return out;
}

TEST(InnermostSpans, AgreesWithALineByLineSearch) {
    const std::vector<LineRange> spans = {
        {1, 40}, {3, 10}, {5, 6}, {12, 20}, {12, 20}, {15, 15}, {30, 29}, {22, 40}, {35, 50},
    };
    // A first line of 0 lies before every span, and a last line of 52 lies past all of them, so
    // the ranges include empty edges.
    for (std::uint32_t first = 0; first <= 52; first += 3) {
        for (std::uint32_t last = first; last <= 52; last += 5) {
            // A fresh walker for each range matters, because a reused one would skip lines that an
            // earlier range had already walked.
            InnermostSpans innermost(spans);
            const auto expected = innermost_by_line(spans, first, last);
            // A stretch may repeat a span that an inner span interrupted.
            std::vector<std::uint32_t> got = walked(innermost, first, last);
            EXPECT_EQ(got, expected) << first << ".." << last;
        }
    }
}

TEST(InnermostSpans, WalksEachStretchOnceAndNothingForAnEmptyRange) {
    InnermostSpans innermost(std::vector<LineRange>{{1, 10}, {4, 5}});
    // A reversed range (5 > 3) walks no lines.
    EXPECT_TRUE(walked(innermost, 5, 3).empty());
    EXPECT_EQ(walked(innermost, 7, 7), (std::vector<std::uint32_t>{0}));
    // Span 0's last stretch gives no trailing 0 here because the 7..7 walk already reported part
    // of it.
    EXPECT_EQ(walked(innermost, 1, 10), (std::vector<std::uint32_t>{0, 1}));  // 7..10 was walked
    EXPECT_TRUE(walked(innermost, 1, 10).empty());
    EXPECT_TRUE(walked(innermost, 11, 100).empty());
}

TEST(InnermostSpans, SpansReachingTheLastLineNumberDoNotWrap) {
    constexpr std::uint32_t kMax = 4294967295u;
    InnermostSpans innermost(std::vector<LineRange>{{1, kMax}, {kMax, kMax}, {0, 0}});
    EXPECT_EQ(walked(innermost, 0, kMax), (std::vector<std::uint32_t>{2, 0, 1}));
    InnermostSpans again(std::vector<LineRange>{{1, kMax}});
    // A span that runs to kMax is reported once for a range well inside it.
    EXPECT_EQ(walked(again, 1, 10000), (std::vector<std::uint32_t>{0}));
}

}  // namespace

namespace {

// The plain reading: touch by touch, span by span.
std::vector<std::uint32_t> overlaps_plainly(const std::vector<LineRange>& spans, const std::vector<LineTouch>& touches,
                                            const std::vector<bool>& wanted) {
    // Touches are taken in their given order and spans by index within each touch. Each wanted
    // span is reported the first time a touch meets it. A removal point (enclose) needs the span
    // to hold both of its lines, while a run needs only an inclusive overlap.
    std::vector<std::uint32_t> out;
    std::vector<bool> done(spans.size(), false);
    for (const LineTouch& t : touches) {
        for (std::uint32_t i = 0; i < spans.size(); ++i) {
            const bool met = t.enclose ? spans[i].first <= t.lines.first && spans[i].last >= t.lines.last
                                       : spans[i].first <= t.lines.last && spans[i].last >= t.lines.first;
            if (done[i] || !wanted[i] || !met) continue;
            done[i] = true;
            out.push_back(i);
        }
    }
    return out;
}

TEST(HunkOverlaps, AgreesWithThePlainReading) {
    // A fixed-seed linear congruential step makes all 600 rounds the same on every run. next(n)
    // returns a value in [0, n).
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 600; ++round) {
        // There are up to 11 spans, and their two ends are drawn independently from 0..39, so some
        // spans are backwards.
        std::vector<LineRange> spans(next(12));
        for (auto& s : spans) s = {next(40), next(40)};  // some backwards
        std::vector<bool> wanted(spans.size());
        // About four spans in five are wanted, so the filter callback is exercised.
        for (std::size_t i = 0; i < wanted.size(); ++i) wanted[i] = next(5) != 0;
        // Ascending runs and removal points as one file's changes give them, or touches in any order.
        std::vector<LineTouch> touches;
        std::uint32_t line = next(4);
        // Every third round uses touches in any order, and the rest imitate one file's ascending
        // changes.
        const bool ascending = round % 3 != 0;
        for (std::uint32_t k = next(6); k > 0; --k) {
            const bool point = next(3) == 0;
            if (ascending) {
                // Each ascending touch starts at least one line past the last line of the previous
                // touch. A point covers first and first + 1 with enclose set, and a run covers
                // first..first + 0..5.
                const std::uint32_t first = line + 1 + next(6);
                touches.push_back(point ? LineTouch{{first, first + 1}, true} : LineTouch{{first, first + next(6)}, false});
                line = touches.back().lines.last;
            } else {
                const std::uint32_t first = next(40);
                // In unordered rounds a run's end is drawn on its own, so a run may also be
                // backwards.
                touches.push_back({{first, point ? first + 1 : next(40)}, point});
            }
        }
        std::vector<std::uint32_t> got;
        // The filter returns the wanted flag, and the visitor ignores the touch index and records
        // only the span index, in the order the helper reports them.
        each_overlap_once(
            spans, touches, [&](std::uint32_t i) { return static_cast<bool>(wanted[i]); },
            [&](std::size_t, std::uint32_t i) { got.push_back(i); });
        EXPECT_EQ(got, overlaps_plainly(spans, touches, wanted)) << "round " << round;
    }
}

TEST(HunkOverlaps, BoundaryLines) {
    // A span that starts on the line after a run is not met; one that ends on its first line is.
    const std::vector<LineRange> spans = {{19, 25}, {5, 12}, {18, 20}, {1, 11}};
    std::vector<std::uint32_t> got;
    // For the run 12..18, {19, 25} starts past 18 and {1, 11} ends before 12, which leaves {5, 12}
    // and {18, 20}.
    each_overlap_once(spans, std::vector<LineTouch>{{{12, 18}, false}}, [](std::uint32_t) { return true; },
                      [&](std::size_t, std::uint32_t i) { got.push_back(i); });
    EXPECT_EQ(got, (std::vector<std::uint32_t>{1, 2}));
    // A removal point between lines 11 and 12 is held only by spans holding both.
    got.clear();
    // {5, 12} holds both 11 and 12, while {1, 11} holds only 11.
    each_overlap_once(spans, std::vector<LineTouch>{{{11, 12}, true}}, [](std::uint32_t) { return true; },
                      [&](std::size_t, std::uint32_t i) { got.push_back(i); });
    EXPECT_EQ(got, (std::vector<std::uint32_t>{1}));
}

TEST(InnermostEnclosing, ShortestSpanHoldingBothLinesAroundThePoint) {
    // 0: 1..40, 1: 3..10, 2: 5..6, 3: 12..20, 4: 12..20 (a twin), 5: 30..29 (backwards)
    const std::vector<LineRange> spans = {{1, 40}, {3, 10}, {5, 6}, {12, 20}, {12, 20}, {30, 29}};
    // Each point p asks for the shortest span holding p and p + 1. For p = 6, span 2 (5..6) lacks
    // 7, so span 1 (3..10) wins. For p = 14 the twin at index 4 loses to the earlier index 3. For
    // p = 40 no span holds 41, and span 5 is backwards, so p = 29 falls to span 0.
    const std::vector<std::uint32_t> points = {14, 0, 5, 6, 10, 11, 40, 29, 3};
    EXPECT_EQ(innermost_enclosing(spans, points),
              (std::vector<std::uint32_t>{3, kNoSpan, 2, 1, 0, 0, kNoSpan, 0, 1}));
    constexpr std::uint32_t kMax = 4294967295u;
    // kMax has no following line, so it gets kNoSpan rather than wrapping to 0.
    EXPECT_EQ(innermost_enclosing(std::vector<LineRange>{{1, kMax}}, std::vector<std::uint32_t>{kMax - 1, kMax}),
              (std::vector<std::uint32_t>{0, kNoSpan}));
}

// Hunks written as diff text, one file.
ChangedLines changes_of(const std::string& diff) {
    // Every hunk of the one file is folded into a single ChangedLines, in diff order.
    ChangedLines out;
    for (const auto& hunk : tarvelline::git::parse_unified_diff(diff)) add_hunk_changes(hunk, out);
    return out;
}

// Plain pairs let EXPECT_EQ compare and print the ranges.
std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(const std::vector<LineRange>& ranges) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const LineRange& r : ranges) out.emplace_back(r.first, r.last);
    return out;
}

TEST(ChangedLines, AddedRunsAndRemovalPointsNotContext) {
    struct Case {
        const char* name;
        std::string diff;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> added;
        std::vector<std::uint32_t> points;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> removed_old;  // per point
        bool new_side;
    };
    const std::string head = "--- a/f\n+++ b/f\n";
    const std::vector<Case> cases = {
        {"a replaced line between context", head + "@@ -1,7 +1,7 @@\n a\n b\n c\n-d\n+D\n e\n f\n g\n", {{4, 4}}, {}, {}, true},
        {"a pure removal between context", head + "@@ -1,7 +1,6 @@\n a\n b\n c\n-d\n e\n f\n g\n", {}, {3}, {{4, 4}}, true},
        {"two runs in one hunk", head + "@@ -1,5 +1,6 @@\n a\n-b\n c\n+x\n+y\n d\n e\n", {{3, 4}}, {1}, {{2, 2}}, true},
        {"a removal at the top", head + "@@ -1,4 +1,3 @@\n-a\n b\n c\n d\n", {}, {0}, {{1, 1}}, true},
        {"a removal at the end", head + "@@ -8,4 +8,3 @@\n h\n i\n j\n-k\n", {}, {10}, {{11, 11}}, true},
        {"added and removed lines in one run", head + "@@ -2,3 +2,4 @@\n a\n-b\n+B\n+C\n c\n", {{3, 4}}, {}, {}, true},
        {"-U0: a removal names the line before it", head + "@@ -6,2 +5,0 @@\n-x\n-y\n", {}, {5}, {{6, 7}}, false},
        {"-U0: an addition", head + "@@ -5,0 +6,2 @@\n+x\n+y\n", {{6, 7}}, {}, {}, true},
        {"an emptied file", head + "@@ -1,2 +0,0 @@\n-x\n-y\n", {}, {0}, {{1, 2}}, false},
        {"no newline markers", head + "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n", {{2, 2}}, {}, {},
         true},
        {"two removals in two hunks", head + "@@ -1,5 +1,3 @@\n a\n-b\n-c\n d\n e\n@@ -20,3 +18,2 @@\n t\n-u\n v\n", {},
         {1, 18}, {{2, 3}, {21, 21}}, true},
    };
    for (const Case& c : cases) {
        const ChangedLines got = changes_of(c.diff);
        EXPECT_EQ(pairs(got.added), c.added) << c.name;
        EXPECT_EQ(got.removal_points, c.points) << c.name;
        EXPECT_EQ(pairs(got.removed_old), c.removed_old) << c.name;
        EXPECT_EQ(got.has_new_side, c.new_side) << c.name;
    }
}

}  // namespace
