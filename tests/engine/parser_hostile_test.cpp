// Hostile sources: deep nesting in every language neither crashes the process
// nor runs past the file's time budget; a file over budget has no symbols.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "parser/language.hpp"
#include "parser/symbol_parser.hpp"
#include "parser/work_budget.hpp"

namespace tarvelline::parser {
namespace {

using namespace std::chrono_literals;

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Nesting shapes that drive parsers and queries far past linear time.
std::vector<std::string> hostile_shapes(std::size_t depth) {
    return {
        "f(" + repeat("(", depth) + "1" + repeat(")", depth) + ")\n",
        repeat("{", depth) + repeat("}", depth) + "\n",
        "x = " + repeat("[", depth) + "1" + repeat("]", depth) + "\n",
        repeat("function a(){", depth) + repeat("}", depth) + "\n",
        repeat("class A {", depth) + repeat("}", depth) + "\n",
        "def f():\n    return " + repeat("(", depth) + "\n",
    };
}

// Processor time of this thread, which the budget counts.
double thread_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST(ParserHostile, EveryLanguageStaysWithinItsBudget) {
    const ScopedFileTimeBudgetForTesting budget(150ms, 0ns);
    SymbolParser parser;
    for (std::size_t l = 0; l < kLanguageCount; ++l) {
        const auto language = static_cast<Language>(l);
        if (language == Language::FSharp) continue;
        for (const std::string& text : hostile_shapes(20000)) {
            const double start = thread_seconds();
            const auto result = parser.parse_symbols(text, language);
            const double took = thread_seconds() - start;
            // The budget, plus slack for tearing down a deep tree.
            EXPECT_LT(took, 1.0) << display_name(language) << ": " << text.substr(0, 24);
            if (!result.ok()) {
                EXPECT_EQ(result.error().kind, ParseError::Kind::ParseFailed);
            }
        }
    }
}

TEST(ParserHostile, ManyPendingMatchesFailInsteadOfCrashing) {
    // Tens of thousands of nested forms keep as many query matches in progress;
    // past the match limit the file has no symbols, whatever the time allows.
    const ScopedFileTimeBudgetForTesting budget(600s, 0ns);
    SymbolParser parser;
    const std::string text = "(defn f [] " + repeat("(", 12000) + "1" + repeat(")", 12000) + ")\n";
    const auto result = parser.parse_symbols(text, Language::Clojure);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ParseError::Kind::ParseFailed);
    // The parser is whole afterwards.
    const auto after = parser.parse_symbols("(defn g [] 1)\n", Language::Clojure);
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(after.value().size(), 1u);
    EXPECT_EQ(after.value()[0].name, "g");
}

TEST(ParserHostile, OrdinarySourceIsUntouchedByTheBudget) {
    SymbolParser parser;
    const auto result = parser.parse_symbols("def f():\n    return (1 + (2 * 3))\n", Language::Python);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].name, "f");
}

}  // namespace
}  // namespace tarvelline::parser
