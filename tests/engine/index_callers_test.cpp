// Transitive callers and call sites with context over in-memory indexes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/builder/core.hpp"
#include "index/call_sites.hpp"
#include "index/transitive_callers.hpp"
#include "index_query_support.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::test_support::IndexFixture;
using tarvelline::test_support::TempDir;

namespace {

using Paths = std::vector<std::vector<std::string>>;

struct Walk {
    std::vector<std::string> names;
    std::vector<std::uint32_t> depths;
    Paths paths;
};

// Builds the called-by index sized to the symbol count. It also checks that each call path holds
// depth + 1 names, from the caller down to the starting symbol.
Walk walk(IndexFixture& fx, const char* name, std::uint32_t max_depth = 3, std::uint64_t max_results = 100) {
    const SymbolIndex& index = fx.index();
    const EdgeTargetsIndex called_by(fx.graph().symbol_called_by, index.symbols.size());
    Walk w;
    for (const TransitiveCaller& c : query_transitive_callers(index, called_by, name, max_depth, max_results)) {
        w.names.push_back(c.name);
        w.depths.push_back(c.depth);
        w.paths.push_back(c.call_path);
        EXPECT_EQ(c.call_path.size(), std::size_t{c.depth} + 1);
    }
    return w;
}

TEST(TransitiveCallers, BreadthFirstWithCallPaths) {
    IndexFixture fx;
    fx.file("a.py");
    const auto a = fx.function("A", 0, 1);
    const auto b = fx.function("B", 0, 5);
    const auto c = fx.function("C", 0, 9);
    // A calls B and B calls C, so the walk from C finds B at depth 1, then A at depth 2. max_depth
    // 1 stops after B, max_depth 0 yields nothing, and A has no callers.
    fx.call(a, b).call(b, c);
    const Walk w = walk(fx, "C");
    EXPECT_EQ(w.names, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(w.depths, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(w.paths, (Paths{{"B", "C"}, {"A", "B", "C"}}));
    EXPECT_EQ(walk(fx, "C", 1).names, (std::vector<std::string>{"B"}));
    EXPECT_TRUE(walk(fx, "C", 0).names.empty());
    EXPECT_TRUE(walk(fx, "A").names.empty());

    const EdgeTargetsIndex called_by(fx.graph().symbol_called_by, fx.index().symbols.size());
    const auto first = query_transitive_callers(fx.index(), called_by, "C", 3, 100).at(0);
    EXPECT_EQ(first.kind, "function");
    EXPECT_EQ(first.file, "a.py");
    EXPECT_EQ(first.line, 5u);
}

TEST(TransitiveCallers, CyclesSelfCallsAndRepeatsAreListedOnce) {
    IndexFixture fx;
    fx.file("a.py");
    const auto even = fx.function("even");
    const auto odd = fx.function("odd");
    const auto self = fx.function("self");
    const auto top = fx.function("top");
    // odd and even call each other, self calls itself, and top calls odd twice. Callers of even
    // are odd, then top, each listed once. A self-call alone yields no callers, and the doubled
    // edge gives a single path.
    fx.call(even, odd).call(odd, even).call(self, self).call(top, odd).call(top, odd);
    EXPECT_EQ(walk(fx, "even").names, (std::vector<std::string>{"odd", "top"}));
    EXPECT_EQ(walk(fx, "odd").paths, (Paths{{"even", "odd"}, {"top", "odd"}}));
    EXPECT_TRUE(walk(fx, "self").names.empty());
}

TEST(TransitiveCallers, SeveralStartsAndTheFirstChainWins) {
    IndexFixture fx;
    fx.file("x.py");
    fx.file("y.py");
    const auto c1 = fx.function("C", 0, 1);
    const auto p = fx.function("P", 0, 2);
    const auto c2 = fx.function("C", 1, 1);
    const auto q = fx.function("Q", 1, 2);
    const auto r = fx.function("R", 1, 3);
    const auto top = fx.function("Top", 1, 4);
    // Both functions named C are starting points: P calls the one in x.py, Q and R call the one in
    // y.py, and Top calls Q and P.
    fx.call(q, c2).call(p, c1).call(r, c2).call(top, q).call(top, p).call(p, 99);
    fx.graph().symbol_called_by.emplace_back(c1, 500);  // a caller past the list is skipped
    const Walk w = walk(fx, "C");
    // The depth-1 callers all come before Top at depth 2. Top is listed once, although it reaches
    // C both through P and through Q.
    EXPECT_EQ(w.names, (std::vector<std::string>{"P", "Q", "R", "Top"}));
    EXPECT_EQ(w.paths.back(), (std::vector<std::string>{"Top", "P", "C"}));  // through P, expanded first
}

TEST(TransitiveCallers, ResultLimitIsCheckedBeforeEachExpansion) {
    IndexFixture fx;
    fx.file("a.py");
    const auto target = fx.function("target");
    // c1, c2 and c3 call target, and outer calls symbol id 1. The max_results 4 case shows that id
    // 1 is one of those callers.
    for (const char* name : {"c1", "c2", "c3"}) fx.call(fx.function(name), target);
    const auto outer = fx.function("outer");
    fx.call(outer, 1);
    // With limit 1, expanding target is still allowed and adds all three callers at once; then 3
    // >= 1 ends the walk. Limit 3 stops at the same point, while limit 4 allows the next
    // expansion, which adds outer.
    EXPECT_EQ(walk(fx, "target", 3, 1).names, (std::vector<std::string>{"c1", "c2", "c3"}));
    EXPECT_TRUE(walk(fx, "target", 3, 0).names.empty());
    EXPECT_EQ(walk(fx, "target", 3, 3).names, (std::vector<std::string>{"c1", "c2", "c3"}));
    EXPECT_EQ(walk(fx, "target", 3, 4).names, (std::vector<std::string>{"c1", "c2", "c3", "outer"}));
}

TEST(NumberedExcerpt, ClampsAndMarks) {
    const std::vector<std::string_view> lines{"a", "b", "c", "d", "e"};
    struct Case {
        std::uint64_t line, before, after;
        std::string text;
        std::uint64_t start, end;
    };
    const Case cases[] = {
        {2, 3, 0, "    1 | a\n>   2 | b", 1, 2},
        {4, 1, 3, "    3 | c\n>   4 | d\n    5 | e", 3, 5},
        {1, 0, 0, ">   1 | a", 1, 1},
        {0, 0, 1, ">   1 | a\n    2 | b", 1, 2},  // line 0 marks the first line
        {5, 0, UINT64_MAX, ">   5 | e", 5, 5},
        {5, UINT64_MAX, 0, "    1 | a\n    2 | b\n    3 | c\n    4 | d\n>   5 | e", 1, 5},
    };
    for (const Case& c : cases) {
        const auto excerpt = numbered_excerpt(lines, c.line, c.before, c.after);
        ASSERT_TRUE(excerpt.has_value()) << c.line;
        EXPECT_EQ(*excerpt, (CallExcerpt{c.text, c.start, c.end}));
    }
    // A line past the end gives no excerpt unless the lines before it still reach a real line. An
    // empty file gives no excerpt.
    EXPECT_FALSE(numbered_excerpt(lines, 6, 0, 3).has_value());
    EXPECT_TRUE(numbered_excerpt(lines, 6, 1, 0).has_value());  // still reaches line 5
    EXPECT_FALSE(numbered_excerpt({}, 1, 3, 3).has_value());

    // Numbers are right-aligned in four places after the one-byte marker, and wider numbers widen
    // the field, as ">10000" shows.
    std::vector<std::string> many(10001, "x");
    std::vector<std::string_view> views(many.begin(), many.end());
    EXPECT_EQ(numbered_excerpt(views, 10000, 1, 1)->text, " 9999 | x\n>10000 | x\n 10001 | x");
}

TEST(CallSites, FindsTheCallLineWithItsExcerpt) {
    TempDir dir;
    std::string source;
    for (int n = 1; n <= 25; ++n) {
        if (n == 10) source += "def run(x):\n";
        else if (n == 13) source += "    x = load()\n";
        else if (n == 14) source += "    result = validate(x)\n";
        else if (n == 22) source += "def validate(v):\n";
        else source += "    pass\n";
    }
    dir.write("src/app.py", source);
    IndexFixture fx;
    fx.file("src/app.py");
    fx.file("gone.py");
    const auto run = fx.function("run", 0, 10, 20);
    const auto validate = fx.function("validate", 0, 22, 25);
    const auto fake = fx.function("defines", 0, 22, 22);  // only 'def validate(' on its line
    const auto lost = fx.function("lost", 1, 4, 6);       // its file does not exist
    fx.call(run, validate).call(run, validate).call(fake, validate).call(lost, validate);
    const SymbolIndex& index = fx.index();
    const EdgeTargetsIndex called_by(fx.graph().symbol_called_by, index.symbols.size());
    SourceLineCache sources(dir.str(), kDefaultIndexMaxFileSize);

    // Asks for three context lines on each side; the sites come back in the order run, fake, lost.
    const auto sites = query_call_sites(index, called_by, "validate", 3, 3, sources);
    ASSERT_EQ(sites.size(), 3u);  // the repeated pair gives one site
    EXPECT_EQ(sites[0].caller, "run");
    EXPECT_EQ(sites[0].callee, "validate");
    EXPECT_EQ(sites[0].line, 14u);
    EXPECT_EQ(sites[0].column, 13u);
    EXPECT_EQ(sites[0].caller_id, run);
    EXPECT_EQ(sites[0].callee_id, validate);
    ASSERT_TRUE(sites[0].context);
    EXPECT_EQ(sites[0].context->start_line, 11u);
    EXPECT_EQ(sites[0].context->end_line, 17u);
    EXPECT_EQ(sites[0].context->text,
              "   11 |     pass\n   12 |     pass\n   13 |     x = load()\n>  14 |     result = validate(x)\n"
              "   15 |     pass\n   16 |     pass\n   17 |     pass");

    EXPECT_EQ(sites[1].caller_id, fake);
    EXPECT_EQ(sites[1].line, 22u);
    EXPECT_FALSE(sites[1].column.has_value());
    EXPECT_EQ(sites[1].context->start_line, 19u);
    EXPECT_EQ(sites[1].context->end_line, 25u);

    EXPECT_EQ(sites[2].caller_id, lost);
    // With the file missing, the site keeps the file name and the span's start line but has no
    // column and no context.
    EXPECT_EQ(sites[2].file, "gone.py");
    EXPECT_EQ(sites[2].line, 4u);
    EXPECT_FALSE(sites[2].column.has_value());
    EXPECT_FALSE(sites[2].context);
}

TEST(CallSites, SpansAreClampedToTheFile) {
    TempDir dir;
    dir.write("a.py", "def f():\n    g()\n");
    IndexFixture fx;
    fx.file("a.py");
    const auto f = fx.function("f", 0, 0, 4000000000u);  // a span far past the end of the file
    const auto backwards = fx.function("h", 0, 2, 1);    // a span that runs backwards holds no line
    const auto beyond = fx.function("k", 0, 9, 12);      // a span past the end: no excerpt
    const auto g = fx.function("g", 0, 5);
    fx.call(f, g).call(backwards, g).call(beyond, g);
    const EdgeTargetsIndex called_by(fx.graph().symbol_called_by, fx.index().symbols.size());
    SourceLineCache sources(dir.str(), kDefaultIndexMaxFileSize);
    const auto sites = query_call_sites(fx.index(), called_by, "g", 0, 0, sources);
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].line, 2u);
    EXPECT_EQ(sites[0].column, 4u);
    EXPECT_EQ(sites[0].context->text, ">   2 |     g()");
    EXPECT_EQ(sites[1].line, 2u);
    EXPECT_FALSE(sites[1].column.has_value());
    EXPECT_EQ(sites[2].line, 9u);
    EXPECT_FALSE(sites[2].context);
    (void)f, (void)backwards, (void)beyond;
}

TEST(CallSites, OneCallerOfTwoSymbolsOfTheNameGivesTwoSites) {
    TempDir dir;
    dir.write("a.py", "def run():\n    x = 1\n    check(x)\n");
    IndexFixture fx;
    fx.file("a.py");
    const auto run = fx.function("run", 0, 1, 3);
    const auto first = fx.function("check", 0, 7);
    const auto second = fx.function("check", 0, 9);
    fx.call(run, second).call(run, first);
    const EdgeTargetsIndex called_by(fx.graph().symbol_called_by, fx.index().symbols.size());
    SourceLineCache sources(dir.str(), kDefaultIndexMaxFileSize);
    const auto sites = query_call_sites(fx.index(), called_by, "check", 1, 0, sources);
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].callee_id, first);
    EXPECT_EQ(sites[1].callee_id, second);
    for (const CallSite& site : sites) {
        EXPECT_EQ(site.caller_id, run);
        EXPECT_EQ(site.line, 3u);
        EXPECT_EQ(site.column, 4u);
        EXPECT_EQ(site.context->text, "    2 |     x = 1\n>   3 |     check(x)");
    }
}

}  // namespace
