/*
 * Tests two helpers from the index's removal handling. removals_at_edges gives one flag per
 * removal point. owners_from_old_side takes the old text, its language, the ChangedLines and one
 * flag per point, and returns, for each point, the positions of current IndexSymbols that hold the
 * removed lines. index_symbols builds those current symbols from a Python text through the thread
 * parser. names renders returned positions as name@start_line, so expectations read as text. In
 * each case removal_points and removed_old run in parallel, one old range per point.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "index/removal_owners.hpp"
#include "parser/thread_parser.hpp"

using namespace tarvelline::index;

namespace {

// Read point p as the gap between lines p and p+1. The cases expect an edge wherever some span
// holds only one of the two lines, or no span holds either. For example, 5 sits between 5 and 6,
// where 2..5 ends. 6 sits between 6 and 7, where 7..9 starts. 10 sits between 10 and 11, which
// only the class holds, so it is not an edge.
TEST(RemovalsAtEdges, OnlyPointsNotStrictlyInsideOneBody) {
    // 0: 1..20 (a class), 1: 2..5, 2: 7..9, 3: 30..31
    const std::vector<LineRange> spans = {{1, 20}, {2, 5}, {7, 9}, {30, 31}};
    struct Case {
        std::uint32_t point;
        bool edge;
    };
    const Case cases[] = {
        {3, false},   // inside 1
        {2, false},   // after the first line of 1: inside it
        {5, true},    // 1 ends on the line before
        {6, true},    // 2 starts on the line after
        {10, false},  // inside the class, no edge beside it
        {20, true},   // the class ends
        {25, true},   // no span holds both lines
        {0, true},    // before the first line
        {29, true},   // 3 starts after
    };
    ChangedLines changed;
    for (const Case& c : cases) changed.removal_points.push_back(c.point);
    // The result holds one flag per removal point, in push order, which the loop relies on by
    // indexing got with the case index.
    const std::vector<bool> got = removals_at_edges(spans, changed);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got[i], cases[i].edge) << cases[i].point;
}

// The index records of one Python text, as the index builder makes them: a
// parent is the first container of its name.
std::vector<IndexSymbol> index_symbols(const std::string& text) {
    // parsed.value() is read without a check, so each text given here has to parse.
    auto parsed = tarvelline::parser::parse_with_thread_parser(tarvelline::parser::ThreadParser::Index, text,
                                                               tarvelline::parser::Language::Python);
    std::vector<IndexSymbol> out;
    std::unordered_map<std::string, std::uint32_t> containers;
    for (const auto& s : parsed.value()) {
        IndexSymbol symbol;
        // Ids equal positions in out, so parent ids and the positions owners_from_old_side returns
        // both index this vector directly.
        symbol.id = static_cast<std::uint32_t>(out.size());
        symbol.name = s.name;
        symbol.kind = index_symbol_kind_of(s.kind);
        symbol.span.start_line = s.start_line;
        symbol.span.end_line = s.end_line;
        symbol.signature = s.signature;
        // try_emplace keeps the first class of a name, so a later class with the same name never
        // becomes a parent. Functions are never registered, so only classes can contain symbols.
        if (symbol.kind == IndexSymbolKind::Class) containers.try_emplace(s.name, symbol.id);
        out.push_back(symbol);
    }
    // Parents are resolved only after every record exists. A parent name with no matching class
    // leaves parent as it was default-constructed.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& parent = parsed.value()[i].parent;
        // contains is checked first, so operator[] here only reads and never inserts.
        if (parent && containers.contains(*parent)) out[i].parent = containers[*parent];
    }
    return out;
}

std::vector<std::string> names(const std::vector<IndexSymbol>& symbols, const std::vector<std::uint32_t>& positions) {
    std::vector<std::string> out;
    // at(p) range-checks the position before symbols[p] reuses it, giving entries such as "Box@1".
    for (const std::uint32_t p : positions) out.push_back(symbols.at(p).name + "@" + std::to_string(symbols[p].span.start_line));
    return out;
}

TEST(OwnersFromOldSide, OldSymbolsStandForTheirNewOnes) {
    const std::string old_text =
        "class Box:\n"          // 1
        "    def open(self):\n"  // 2
        "        return 1\n"     // 3
        "\n"                     // 4
        "    def mid(self):\n"   // 5
        "        return 2\n"     // 6
        "\n"                     // 7
        "    def close(self):\n" // 8
        "        return 3\n"     // 9
        "\n"                     // 10
        "\n"                     // 11
        "def f(a):\n"            // 12
        "    return a\n"         // 13
        "    # tail\n"           // 14
        "\n"                     // 15
        "\n"                     // 16
        "def f(b):\n"            // 17
        "    b = 1\n"            // 18
        "    return b\n"         // 19
        "\n"                     // 20
        "\n"                     // 21
        "def g(c):\n"            // 22
        "    return c\n";        // 23
    struct Case {
        const char* name;
        std::string new_text;
        std::uint32_t point;
        LineRange removed;
        std::vector<std::string> holding;
        std::vector<std::string> innermost;
    };
    const std::string whole_mid_removed = "class Box:\n    def open(self):\n        return 1\n\n    def close(self):\n"
                                          "        return 3\n\n\ndef f(a):\n    return a\n    # tail\n\n\ndef f(b):\n"
                                          "    b = 1\n    return b\n\n\ndef g(c):\n    return c\n";
    const std::string second_f_tail_removed = std::string(old_text).replace(old_text.find("    return b\n"), 13, "");
    const std::size_t first_f = old_text.find("def f(a):");
    const std::string first_f_removed = std::string(old_text).replace(first_f, old_text.find("def f(b):") - first_f, "");
    const Case cases[] = {
        // A method gone: its lines count for the class that held it.
        {"a whole method", whole_mid_removed, 4, {5, 7}, {"Box@1"}, {"Box@1"}},
        // Two functions of one name: the second's tail is the second's.
        {"the tail of the second of two", second_f_tail_removed, 18, {19, 19}, {"f@17"}, {"f@17"}},
        // One of two gone: the other keeps its signature, the gone one stands for nothing.
        {"one of two of a name", first_f_removed, 11, {12, 16}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<IndexSymbol> symbols = index_symbols(c.new_text);
        ChangedLines changed;
        changed.removal_points = {c.point};
        changed.removed_old = {c.removed};
        const auto got = owners_from_old_side(symbols, old_text, IndexLanguage::Python, changed, {true});
        ASSERT_TRUE(got.has_value()) << c.name;
        // The outer optional covers the whole call, and the inner one is the entry for this point.
        ASSERT_TRUE((*got)[0].has_value()) << c.name;
        EXPECT_EQ(names(symbols, (*got)[0]->holding), c.holding) << c.name;
        EXPECT_EQ(names(symbols, (*got)[0]->innermost), c.innermost) << c.name;
    }
}

TEST(OwnersFromOldSide, OneOfTwoAlikeGoneStandsForNeither) {
    // Two functions of one name and signature, the second removed: nothing tells
    // which one went, so the removal counts for neither.
    const std::string old_text = "def f(a):\n    return 1\n\n\ndef f(a):\n    return 2\n\n\ndef g():\n    return 3\n";
    // The new text keeps one f(a) identical to both old ones, so name and signature cannot pick
    // which old f survived.
    const std::vector<IndexSymbol> symbols = index_symbols("def f(a):\n    return 1\n\n\ndef g():\n    return 3\n");
    ChangedLines changed;
    changed.removal_points = {4};
    changed.removed_old = {{5, 8}};
    const auto got = owners_from_old_side(symbols, old_text, IndexLanguage::Python, changed, {true});
    ASSERT_TRUE(got.has_value() && (*got)[0].has_value());
    EXPECT_TRUE((*got)[0]->holding.empty());
    EXPECT_TRUE((*got)[0]->innermost.empty());
}

TEST(OwnersFromOldSide, UnmarkedPointsAndLanguagesWithoutParser) {
    const std::vector<IndexSymbol> symbols = index_symbols("def f():\n    return 1\n");
    ChangedLines changed;
    changed.removal_points = {2, 5};
    changed.removed_old = {{3, 3}, {6, 6}};
    const auto got = owners_from_old_side(symbols, "def f():\n    return 1\n    x = 2\n", IndexLanguage::Python,
                                          changed, {true, false});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(names(symbols, (*got)[0]->innermost), std::vector<std::string>{"f@1"});
    EXPECT_FALSE((*got)[1].has_value());
    EXPECT_FALSE(owners_from_old_side(symbols, "x", IndexLanguage::Unknown, changed, {true, true}).has_value());
}

}  // namespace
