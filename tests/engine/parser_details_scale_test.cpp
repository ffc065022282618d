// Detail extraction stays linear in the size of a file: the methods of a large
// class cost no more than as many functions, and finding the comment above or
// the type around a definition does not restart from the top of the file.
#include <gtest/gtest.h>

#include <chrono>

#include "parser/definition_details.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

// Processor time of this thread: unlike wall time, it does not grow when other
// work on a loaded machine takes the processor away.
double thread_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One input to parse, and how many symbols it holds.
struct Input {
    std::string text;
    std::size_t symbols;
};

// Seconds of one parse of `input`.
double parse_seconds(SymbolParser& parser, const Input& input, Language language) {
    const double start = thread_seconds();
    auto result = parser.parse_symbols(input.text, language);
    const double seconds = thread_seconds() - start;
    EXPECT_TRUE(result.ok());
    if (result.ok()) {
        EXPECT_EQ(result.value().size(), input.symbols);
    }
    return seconds;
}

// The best of five parses of `large` over the best of five of `small`. The
// rounds alternate, so that a busy stretch of a loaded machine (caches shared
// with other work slow the larger input most) falls on both sizes alike.
double cost_ratio(const Input& small, const Input& large, Language language) {
    SymbolParser parser;
    double best_small = 1e9;
    double best_large = 1e9;
    for (int round = 0; round < 5; ++round) {
        best_small = std::min(best_small, parse_seconds(parser, small, language));
        best_large = std::min(best_large, parse_seconds(parser, large, language));
    }
    EXPECT_GT(best_small, 0.0);
    return best_large / best_small;
}

std::string python_class(int methods) {
    std::string text = "class Big(Base):\n    \"\"\"Doc.\"\"\"\n";
    for (int i = 0; i < methods; ++i) {
        text += "    def m" + std::to_string(i) + "(self):\n        self.helper" + std::to_string(i % 50) + "(x)\n";
    }
    return text;
}

// Eight times the input may cost about eight times the time; a cost that grows
// with the square of the size would take sixty-four times as long.
constexpr double kLinearRatioLimit = 24.0;

TEST(ParserDetailsScale, LargePythonClassCostsLinearly) {
    EXPECT_LT(cost_ratio({python_class(1000), 1 + 1000}, {python_class(8000), 1 + 8000}, Language::Python),
              kLinearRatioLimit);
}

// Each method of a large class has its own details: those of its own
// definition, as a lone extraction over that node gives them, with the class
// as parent.
TEST(ParserDetailsScale, MethodsOfOneClassHaveTheirOwnDetails) {
    const std::string text = python_class(300);
    SymbolParser parser;
    auto result = parser.parse_symbols(text, Language::Python);
    ASSERT_TRUE(result.ok());
    ParsedTree tree(text, Language::Python);
    std::size_t methods = 0;
    for (const model::Symbol& s : result.value()) {
        if (s.kind != model::SymbolKind::Method) continue;
        const std::size_t n = methods++;
        const TSNode own = tree.find("function_definition", n);
        EXPECT_EQ(s.name, "m" + std::to_string(n));
        EXPECT_EQ(s.calls, extract_calls(own, text, Language::Python));
        EXPECT_EQ(s.calls, std::vector<std::string>{"helper" + std::to_string(n % 50)});
        EXPECT_EQ(s.signature, extract_signature(own, text, Language::Python));
        EXPECT_EQ(s.signature, "def m" + std::to_string(n) + "(self):");
        EXPECT_EQ(s.docstring, std::nullopt);
        EXPECT_EQ(s.parent, "Big");
        EXPECT_EQ(s.start_line, 3 + 2 * n);
        EXPECT_EQ(s.end_line, 4 + 2 * n);
        EXPECT_EQ(s.visibility, model::Visibility::Public);
        EXPECT_EQ(s.extends, std::nullopt);
        EXPECT_TRUE(s.implements.empty());
    }
    EXPECT_EQ(methods, 300u);
}

std::string commented_c_functions(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "// doc " + std::to_string(i) + "\nstatic int f" + std::to_string(i) + "(int x) { return g(x); }\n";
    }
    return text;
}

std::string commented_java_methods(int count) {
    std::string text = "class A {\n";
    for (int i = 0; i < count; ++i) text += "  /** doc */\n  public void m" + std::to_string(i) + "() { run(); }\n";
    return text + "}\n";
}

TEST(ParserDetailsScale, CommentsAndParentsOfManyDefinitionsCostLinearly) {
    EXPECT_LT(cost_ratio({commented_c_functions(2000), 2000}, {commented_c_functions(16000), 16000}, Language::C),
              kLinearRatioLimit);
    EXPECT_LT(cost_ratio({commented_java_methods(2000), 2001}, {commented_java_methods(16000), 16001}, Language::Java),
              kLinearRatioLimit);

    // And the answers are the per-definition ones.
    SymbolParser parser;
    auto c = parser.parse_symbols(commented_c_functions(50), Language::C);
    ASSERT_TRUE(c.ok());
    for (std::size_t i = 0; i < c.value().size(); ++i) {
        EXPECT_EQ(c.value()[i].docstring, "doc " + std::to_string(i));
        EXPECT_EQ(c.value()[i].visibility, model::Visibility::Private);
    }
    auto java = parser.parse_symbols(commented_java_methods(50), Language::Java);
    ASSERT_TRUE(java.ok());
    for (const model::Symbol& s : java.value()) {
        if (s.kind != model::SymbolKind::Method) continue;
        EXPECT_EQ(s.docstring, "doc");
        EXPECT_EQ(s.parent, "A");
    }
}

}  // namespace
}  // namespace tarvelline::parser::details_test

namespace tarvelline::parser::details_test {
namespace {

// Definitions nested inside each other: each level's comment, enclosing type
// and calls are found without walking the levels below or above it again.
std::string nested_php(int depth) {
    std::string text = "<?php\n";
    for (int i = 0; i < depth; ++i) {
        text += "class C" + std::to_string(i) + " { function m" + std::to_string(i) + "() { f();\n";
    }
    for (int i = 0; i < depth; ++i) text += "}}";
    return text + "\n";
}

// Every level calls `callee`, numbered per level when `numbered` (lists then
// grow with the depth, as the output itself does).
std::string nested_javascript(int depth, bool numbered = false) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "/** Level. */\nclass C" + std::to_string(i) + " { m" + std::to_string(i) + "() { f" +
                (numbered ? std::to_string(i) : std::string()) + "();\n";
    }
    for (int i = 0; i < depth; ++i) text += "}}";
    return text + "\n";
}

TEST(ParserDetailsScale, NestedDefinitionsCostLinearly) {
    EXPECT_LT(cost_ratio({nested_php(250), 2 * 250}, {nested_php(2000), 2 * 2000}, Language::PHP), kLinearRatioLimit);
    EXPECT_LT(cost_ratio({nested_javascript(250), 2 * 250}, {nested_javascript(2000), 2 * 2000}, Language::JavaScript),
              kLinearRatioLimit);

    // An enclosing method lists its own call first, then those of every level inside it.
    SymbolParser parser;
    auto result = parser.parse_symbols(nested_javascript(3, true), Language::JavaScript);
    ASSERT_TRUE(result.ok());
    std::vector<Details> methods;
    for (const model::Symbol& s : result.value()) {
        if (s.kind == model::SymbolKind::Method) methods.push_back(details_of(s));
    }
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[0].calls, (std::vector<std::string>{"f0", "f1", "f2"}));
    EXPECT_EQ(methods[1].calls, (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(methods[2].calls, (std::vector<std::string>{"f2"}));
    EXPECT_EQ(methods[1].parent, "C1");
}

}  // namespace
}  // namespace tarvelline::parser::details_test
