// The full names of C# types declared `partial`, which every file declaring
// a part of the type shares, so that the call graph can tell the parts of
// one type from types of the same name elsewhere.
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

using Named = std::vector<std::pair<std::string, std::string>>;  // (symbol name, full name of its partial type)

// The symbols of a text that have a partial type, in the parser's order.
Named partial_types(std::string_view text, Language language) {
    SymbolParser parser;
    auto result = parser.parse_symbols(text, language);
    EXPECT_TRUE(result.ok());
    Named out;
    if (!result.ok()) return out;
    for (const model::Symbol& s : result.value()) {
        if (!s.partial_type.empty()) out.emplace_back(s.name, s.partial_type);
    }
    return out;
}

TEST(ParserPartialTypes, FullNamesOfPartialTypes) {
    const struct {
        const char* what;
        Language language;
        std::string text;
        Named expected;
    } cases[] = {
        {"a class in a namespace; a class that is not partial has none", Language::CSharp,
         "namespace Demo.App {\n    public partial class Form1 : Form {\n        private void Init() {}\n    }\n"
         "    class Other {}\n}\n",
         {{"Form1", "Demo.App.Form1"}}},
        {"a file-scoped namespace", Language::CSharp, "namespace Demo.Views;\n\npartial class View {}\n",
         {{"View", "Demo.Views.View"}}},
        {"nested namespaces and a nested partial type, whose outer type need not be partial here",
         Language::CSharp,
         "namespace A {\n  namespace B . C {\n    public class Outer {\n      partial struct Inner {}\n"
         "      partial interface IShape {}\n    }\n  }\n}\n",
         {{"Inner", "A.B.C.Outer.Inner"}, {"IShape", "A.B.C.Outer.IShape"}}},
        {"the global namespace; generic types count their parameters", Language::CSharp,
         "partial class Cache<K, V> {}\npartial class Cache {}\n", {{"Cache", "Cache`2"}, {"Cache", "Cache"}}},
        {"a partial method names no type", Language::CSharp,
         "class Gen {\n    partial void OnCreated();\n    void Run() {}\n}\n", {}},
        {"another language's word partial is nothing", Language::Java, "class partial { void f() {} }\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(partial_types(c.text, c.language), c.expected);
    }
}

// Thousands of nested partial classes: each is named from the walk that
// reaches it only near the top, so the file stays far within its budget
// instead of climbing the whole nesting from each class.
TEST(ParserPartialTypes, DeepNestingStaysLinear) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "partial class A {";
    text += std::string(20000, '}') + "\n";
    timespec start{};
    timespec end{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    const Named named = partial_types(text, Language::CSharp);
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double took = static_cast<double>(end.tv_sec - start.tv_sec) +
                        static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
    EXPECT_LT(took, 5.0);
    ASSERT_FALSE(named.empty());
    EXPECT_LT(named.size(), 100u);
    EXPECT_EQ(named.front(), (std::pair<std::string, std::string>("A", "A")));
    EXPECT_EQ(named[1], (std::pair<std::string, std::string>("A", "A.A")));
}

}  // namespace
}  // namespace tarvelline::parser::details_test
