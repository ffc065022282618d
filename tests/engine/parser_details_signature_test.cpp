// Where a definition's header ends, how it is folded to one line, and the bounds of every cut.
#include <gtest/gtest.h>

#include "parser/definition_details.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

struct SignatureCase {
    const char* what;
    Language language;
    std::string text;
    SymbolKind kind;
    std::string name;
    std::optional<std::string> signature;
};

TEST(ParserDetailsSignature, HeaderRules) {
    const std::vector<SignatureCase> cases = {
        {"python header ends at the first colon, even in an annotation", Language::Python,
         "def area(self, r: float) -> float:\n    return r\n", K::Function, "area", "def area(self, r:"},
        {"python class takes the fallback's first line", Language::Python, "class Stack(Base):\n    pass\n", K::Class,
         "Stack", "class Stack(Base):"},
        {"rust header over two lines is folded, indentation kept", Language::Rust,
         "pub fn add(a: i32,\n    b: i32) -> i32 {\n    a + b\n}\n", K::Function, "add",
         "pub fn add(a: i32,     b: i32) -> i32"},
        {"folding keeps a carriage return before the line feed", Language::Rust,
         "pub fn add(a: i32,\r\n    b: i32) -> i32 {\r\n    a + b\r\n}\r\n", K::Function, "add",
         "pub fn add(a: i32,\r     b: i32) -> i32"},
        {"the fallback drops the carriage return of its line end", Language::C, "struct point {\r\n  int x;\r\n};\r\n",
         K::Struct, "point", "struct point {"},
        {"go method", Language::Go, "package p\nfunc (s *Stack) Push(v int) {\n}\n", K::Method, "Push",
         "func (s *Stack) Push(v int)"},
        {"c struct has no body child and takes the fallback", Language::C, "struct point {\n  int x;\n};\n", K::Struct,
         "point", "struct point {"},
        {"haskell equation keeps its equals sign", Language::Haskell, "add x y = x + y\n", K::Function, "add",
         "add x y ="},
        {"haskell type signature has no equals sign", Language::Haskell, "add :: Int -> Int -> Int\n", K::Function,
         "add", "add :: Int -> Int -> Int"},
        {"ruby first line", Language::Ruby, "def greet(name)\n  puts name\nend\n", K::Function, "greet",
         "def greet(name)"},
        {"bash brace on the same line", Language::Bash, "deploy() {\n  echo hi\n}\n", K::Function, "deploy",
         "deploy()"},
        {"bash brace on the next line", Language::Bash, "function deploy\n{\n  echo hi\n}\n", K::Function, "deploy",
         "function deploy"},
        {"javascript async function", Language::JavaScript, "async function load(url) {\n}\n", K::Function, "load",
         "async function load(url)"},
        {"javascript brace of a default value ends the header", Language::JavaScript, "function f(o = {}) {\n}\n",
         K::Function, "f", "function f(o ="},
        {"javascript declaration of an arrow is no function type", Language::JavaScript,
         "const double = (x) => x * 2;\nconst other = 1;\n", K::Function, "double", "const double = (x) => x * 2;"},
        {"java method", Language::Java, "class A {\n  public int run(int x) {\n    return x;\n  }\n}\n", K::Method,
         "run", "public int run(int x)"},
        {"java method without body takes the fallback", Language::Java,
         "interface R {\n  void run(); // done\n}\n", K::Method, "run", "void run(); // done"},
        {"kotlin body child", Language::Kotlin, "fun area(): Int {\n  return 1\n}\n", K::Function, "area",
         "fun area(): Int"},
        {"elixir equals or line feed", Language::Elixir, "defmodule M do\n  def a(x), do: x\nend\n", K::Function, "a",
         "def a(x), do: x"},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(definition(c.text, c.language, c.kind, c.name).signature, c.signature);
    }
}

// A class whose header line is longer than the 200-byte window.
std::string long_class(std::string_view filler_tail) {
    std::string text = "class A(";
    while (text.size() < 198) text += "B";
    text += filler_tail;
    text += "):\n    pass\n";
    return text;
}

TEST(ParserDetailsSignature, FallbackCutsAfterTwoHundredBytesOnACharacterBoundary) {
    // ASCII: exactly 200 bytes.
    const std::string ascii = long_class("CCCC");
    EXPECT_EQ(definition(ascii, Language::Python, K::Class, "A").signature, ascii.substr(0, 200));
    // A two-byte character across the cut (bytes 199 and 200) is left out whole.
    const std::string two = long_class("C\xC3\xA9");
    EXPECT_EQ(definition(two, Language::Python, K::Class, "A").signature, two.substr(0, 199));
    // A three-byte character starting at byte 198.
    const std::string three = long_class("\xE2\x82\xAC");
    EXPECT_EQ(definition(three, Language::Python, K::Class, "A").signature, three.substr(0, 198));
    // A four-byte character starting at byte 197.
    std::string four = "class A(";
    while (four.size() < 197) four += "B";
    four += "\xF0\x9F\x98\x80):\n    pass\n";
    EXPECT_EQ(definition(four, Language::Python, K::Class, "A").signature, four.substr(0, 197));
}

TEST(ParserDetailsSignature, FallbackAtTheEndOfTheFileGivesNothing) {
    ParsedTree tree("class A:\n    pass", Language::Python);
    const TSNode block = tree.find("block");
    ASSERT_FALSE(ts_node_is_null(block));
    // The block starts inside the text: its first line is its signature.
    EXPECT_EQ(extract_signature(block, tree.text(), Language::Python), "pass");
    // Cut short, the same node starts at the end of the text and has no window.
    const std::string_view cut = std::string_view(tree.text()).substr(0, ts_node_start_byte(block));
    EXPECT_EQ(extract_signature(block, cut, Language::Python), std::nullopt);
}

// Minified code puts many definitions on one line with no delimiter in reach.
// Each header stays bounded, so the whole pass stays linear in the line.
TEST(ParserDetailsSignature, OneHugeLineWithoutBracesStaysBounded) {
    std::string bash;
    const int functions = 40000;
    for (int i = 0; i < functions; ++i) bash.append("f").append(std::to_string(i)).append("() ( true ); ");
    bash += "\n";
    SymbolParser parser;
    auto result = parser.parse_symbols(bash, Language::Bash);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().size(), static_cast<std::size_t>(functions));
    std::size_t total = 0;
    for (const Symbol& s : result.value()) {
        ASSERT_TRUE(s.signature.has_value());
        EXPECT_LE(s.signature->size(), 1024u);
        EXPECT_EQ(s.signature->rfind(s.name + "() ( true );", 0), 0u) << *s.signature;
        total += s.signature->size();
    }
    EXPECT_LE(total, static_cast<std::size_t>(functions) * 1024);

    // Lua reads to the line end: one line of functions gives bounded headers too.
    std::string lua;
    for (int i = 0; i < 20000; ++i) lua += "function g" + std::to_string(i) + "() end ";
    auto lua_result = parser.parse_symbols(lua, Language::Lua);
    ASSERT_TRUE(lua_result.ok());
    ASSERT_EQ(lua_result.value().size(), 20000u);
    EXPECT_EQ(lua_result.value().back().signature, "function g19999() end");
    for (const Symbol& s : lua_result.value()) EXPECT_LE(s.signature->size(), 1024u);
}

TEST(ParserDetailsSignature, DelimiterSearchCutIsACharacterBoundary) {
    // No "{" within reach: the header is cut where the search gives up, never inside "é".
    std::string text = "deploy() ( echo ";
    while (text.size() < 1023) text += "x";
    text += "\xC3\xA9\xC3\xA9 )\n";
    const auto signature = definition(text, Language::Bash, K::Function, "deploy").signature;
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(*signature, text.substr(0, 1023));
}

}  // namespace
}  // namespace tarvelline::parser::details_test
