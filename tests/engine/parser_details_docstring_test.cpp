// Doc comments: which comment counts and how its markers come off.
#include <gtest/gtest.h>

#include "parser/definition_details.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

TEST(ParserDetailsDocstring, CleanBlockComment) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/**\n * Adds two numbers.\n */", "Adds two numbers."},
        {"/** Returns the sum. */", "Returns the sum."},
        {"/**\n * First paragraph.\n *\n * Second one.\n */", "First paragraph. Second one."},
        {"/*\r\n * crlf line\r\n */", "crlf line"},
        {"/**/", ""},
        {"/****** stars ******/", "stars *****"},
        {"/**\n  ** doubled\n */", "doubled"},
        {"/** a */*/", "a"},
        {"/** a */ */", "a */"},
    };
    for (const auto& [comment, cleaned] : cases) {
        // The raw comment is the trace label, so a failing row shows its own input.
        SCOPED_TRACE(comment);
        EXPECT_EQ(clean_block_comment(comment), cleaned);
    }
    // Each call to next_clean_comment_line returns the next cleaned non-empty line and moves rest
    // forward past it. The blank " *" line between the two is skipped, and once the text is used
    // up it returns std::nullopt.
    std::string_view rest = "/**\n * one\n *\n * two\n */";
    EXPECT_EQ(next_clean_comment_line(rest), "one");
    EXPECT_EQ(next_clean_comment_line(rest), "two");
    EXPECT_EQ(next_clean_comment_line(rest), std::nullopt);
}

// Same shape as a call row, but the expectation is a docstring; std::nullopt means the definition
// has none, which differs from an empty string.
struct DocCase {
    const char* what;
    Language language;
    std::string text;
    model::SymbolKind kind;
    std::string name;
    std::optional<std::string> docstring;
};

TEST(ParserDetailsDocstring, CommentRules) {
    const std::vector<DocCase> cases = {
        {"jsdoc above a function", Language::JavaScript, "/**\n * Adds two numbers.\n */\nfunction add() {}\n",
         K::Function, "add", "Adds two numbers."},
        {"a line comment is no javascript doc", Language::JavaScript, "// util\nfunction util() {}\n", K::Function,
         "util", std::nullopt},
        {"an exported function's previous sibling is the export keyword", Language::JavaScript,
         "/** Doc. */\nexport function f() {}\n", K::Function, "f", std::nullopt},
        {"only the comment directly before counts", Language::TypeScript,
         "/** Far. */\nconst x = 1;\nfunction f() {}\n", K::Function, "f", std::nullopt},
        {"go: the last of three line comments", Language::Go,
         "package p\n// one\n// two\n// three\nfunc f() {}\n", K::Function, "f", "three"},
        {"ruby", Language::Ruby, "# Greets the user.\ndef greet; end\n", K::Function, "greet", "Greets the user."},
        {"bash doubled marker", Language::Bash, "## Twice marked\nf() { :; }\n", K::Function, "f", "Twice marked"},
        {"c line comment", Language::C, "// frees the list\nvoid f(void) {}\n", K::Function, "f", "frees the list"},
        {"c++ triple slash keeps one slash", Language::Cpp, "/// frees\nvoid f() {}\n", K::Function, "f", "/ frees"},
        {"java line comment is none", Language::Java, "class A {\n  // no\n  void f() {}\n}\n", K::Method, "f",
         std::nullopt},
        {"java javadoc", Language::Java, "class A {\n  /** Yes. */\n  void f() {}\n}\n", K::Method, "f", "Yes."},
        {"java plain block comment is none", Language::Java, "class A {\n  /* No. */\n  void f() {}\n}\n",
         K::Method, "f", std::nullopt},
        {"ocaml", Language::OCaml, "(** Returns the head. *)\nlet head l = List.hd l\n", K::Function, "head",
         "Returns the head."},
        {"haskell line comment", Language::Haskell, "one :: Int\n-- Adds two numbers\nadd x y = x + y\n",
         K::Function, "add", "Adds two numbers"},
        {"haskell haddock keeps its bar", Language::Haskell, "one :: Int\n-- | Adds two numbers\nadd x y = x + y\n",
         K::Function, "add", "| Adds two numbers"},
        {"haskell block haddock", Language::Haskell, "one :: Int\n{- | Block doc -}\nadd x y = x + y\n",
         K::Function, "add", "| Block doc"},
        {"lua block", Language::Lua, "--[[ Block note ]]\nfunction f() end\n", K::Function, "f", "Block note"},
        {"lua line", Language::Lua, "-- Line note\nfunction f() end\n", K::Function, "f", "Line note"},
        {"elixir", Language::Elixir, "defmodule M do\n  # Says hi.\n  def hi(x), do: x\nend\n", K::Function, "hi",
         "Says hi."},
        {"r", Language::R, "# Adds.\nadd <- function(a) a\n", K::Function, "add", "Adds."},
        {"kotlin block comment", Language::Kotlin, "/** A box. */\nclass Box\n", K::Class, "Box", "A box."},
        {"clojure never has one", Language::Clojure, ";; note\n(defn f \"Doc.\" [x] x)\n", K::Function, "f",
         std::nullopt},
        {"comment text that is not UTF-8", Language::Go, "package p\n// bad \xff\nfunc f() {}\n", K::Function, "f",
         std::nullopt},
    };
    // EXPECT_EQ on std::optional tells "no docstring" apart from an empty one, so both outcomes
    // are checked exactly.
    for (const DocCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(definition(c.text, c.language, c.kind, c.name).docstring, c.docstring);
    }
}

// Rust and C# "///" lines form a run above the definition, joined with single spaces. Blank lines
// inside the run don't end it, but an attribute or a "//!" line does, and so does code before the
// node on its own line. A plain "//" line cuts the run, so only "B." below it counts. An empty
// "///" line adds an empty piece, hence the two spaces in "A.  B.". C# tags such as <summary> are
// kept as text.
TEST(ParserDetailsDocstring, RustAndCSharpDocLines) {
    const std::vector<DocCase> cases = {
        {"two lines", Language::Rust, "/// Adds.\n/// Returns the sum.\nfn add() {}\n", K::Function, "add",
         "Adds. Returns the sum."},
        {"blank lines inside and below the run", Language::Rust, "/// Adds.\n\n/// Returns the sum.\n\nfn add() {}\n",
         K::Function, "add", "Adds. Returns the sum."},
        {"an attribute ends the run", Language::Rust, "/// Adds.\n#[inline]\nfn add() {}\n", K::Function, "add",
         std::nullopt},
        {"inner doc lines end the run", Language::Rust, "/// Outer.\n//! Inner.\nfn add() {}\n", K::Function, "add",
         std::nullopt},
        {"a plain comment ends the run", Language::Rust, "/// A.\n// plain\n/// B.\nfn add() {}\n", K::Function,
         "add", "B."},
        {"indented node", Language::Rust, "mod m {\n    /// Inner fn.\n    fn f() {}\n}\n", K::Function, "f",
         "Inner fn."},
        {"code before the node on its line", Language::Rust, "/// Doc.\nfn a() {} fn b() {}\n", K::Function, "b",
         std::nullopt},
        {"an empty doc line joins as an empty text", Language::Rust, "/// A.\n///\n/// B.\nfn f() {}\n",
         K::Function, "f", "A.  B."},
        {"crlf lines", Language::Rust, "/// Adds.\r\n/// More.\r\nfn add() {}\r\n", K::Function, "add",
         "Adds. More."},
        {"first line of the file", Language::Rust, "fn first() {}\n", K::Function, "first", std::nullopt},
        {"c# summary keeps its tags", Language::CSharp,
         "class A {\n    /// <summary>\n    /// Runs.\n    /// </summary>\n    void Run() {}\n}\n", K::Method, "Run",
         "<summary> Runs. </summary>"},
    };
    // Each row is traced by its label, so the first differing rule is named in the output.
    for (const DocCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(definition(c.text, c.language, c.kind, c.name).docstring, c.docstring);
    }
}

// Python takes its docstring from a bare string statement in the body, and not only the first
// statement ("later"). The closing quotes come off, but a prefixed opening such as r""" stays.
// Inner line breaks and indentation are kept, and a string assigned to a name doesn't count. A
// method looks only in its own body and never takes its class's string.
TEST(ParserDetailsDocstring, PythonBodyString) {
    const std::vector<DocCase> cases = {
        {"first statement", Language::Python, "def f():\n    \"\"\"Computes the area.\"\"\"\n    return 1\n",
         K::Function, "f", "Computes the area."},
        {"a later bare string", Language::Python, "def f():\n    x = 1\n    'later'\n", K::Function, "f", "later"},
        {"raw prefix stays", Language::Python, "def f():\n    r\"\"\"Raw.\"\"\"\n", K::Function, "f",
         "r\"\"\"Raw."},
        {"inner line breaks and indentation stay", Language::Python,
         "def f():\n    \"\"\"First.\n\n    Second.\n    \"\"\"\n", K::Function, "f", "First.\n\n    Second."},
        {"no string", Language::Python, "def f():\n    return 1\n", K::Function, "f", std::nullopt},
        {"a string inside an expression is none", Language::Python, "def f():\n    x = 'no'\n", K::Function, "f",
         std::nullopt},
        {"a method has its own docstring, not its class's", Language::Python,
         "class C:\n    \"\"\"Class doc.\"\"\"\n    def m(self):\n        \"\"\"Method doc.\"\"\"\n", K::Method, "m",
         "Method doc."},
        {"a method without one has none", Language::Python,
         "class C:\n    \"\"\"Class doc.\"\"\"\n    def m(self):\n        pass\n", K::Method, "m", std::nullopt},
    };
    // A method row and its class share the same text, so a wrong parent lookup would show as
    // "Class doc." here.
    for (const DocCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(definition(c.text, c.language, c.kind, c.name).docstring, c.docstring);
    }
}

}  // namespace
}  // namespace tarvelline::parser::details_test
