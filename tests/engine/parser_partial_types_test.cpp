// The full names of C# types declared `partial`, which every file declaring
// a part of the type shares, so that the call graph can tell the parts of
// one type from types of the same name elsewhere.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvelline::parser::details_test
