// The balanced level's comment rules: which lines of a file are whole-line
// comments in its language, and which language has which rules.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "compression/comment_dialect.hpp"
#include "compression/comment_lines.hpp"
#include "compression/lines.hpp"

namespace {

using tarvelline::compression::comment_dialect;
using tarvelline::compression::CommentDialect;
using tarvelline::compression::whole_line_comments;
using D = CommentDialect;

// The 1-based numbers of the lines that are whole-line comments.
std::vector<int> comment_lines(D dialect, const std::string& text) {
    std::vector<int> out;
    // split_lines yields one view per line, with no extra empty line after a final "\n", and
    // whole_line_comments returns one flag per view in the same order. So flag i belongs to line i
    // + 1, and the result lists line numbers in ascending order.
    const auto flags = whole_line_comments(tarvelline::compression::split_lines(text), dialect);
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) out.push_back(static_cast<int>(i) + 1);
    return out;
}

// One table row. The name is streamed on failure to identify the row. comments holds the expected
// 1-based line numbers in ascending order, because EXPECT_EQ compares it element by element with
// what comment_lines returns.
struct Case {
    const char* name;
    D dialect;
    std::string text;
    std::vector<int> comments;
};

// Each text mixes true comments (listed) with code that looks like one: the
// lines not listed must be kept.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"c preprocessor and pointers", D::CFamily,
         "#include <x.h>\n#define N 1\n#if N\n// note\n*p = 5;\n  *ptr = 5;\n#endif\n", {4}},
        {"c block comment lines", D::CFamily, "/* block\n   * middle\n* 2\n */\nint a;\n", {1, 2, 3, 4}},
        {"c block after code, code after block", D::CFamily,
         "int a; /* opens\n * inside\n */ int b;\n/* a */ int c;\n/* a */ /* b */\n", {2, 5}},
        {"c comment markers in literals", D::CFamily,
         "s = \"/*\";\nint d;\nc = '\"'; q = '/';\n// real\nt = \"a // b\";\n", {4}},
        {"c splices continue a line comment", D::CFamily, "// one \\\n   two\nint x;\n", {1, 2}},
        {"c comment ending a macro", D::CFamily, "#define M \\\n// ends the macro\nint y;\n// c\n", {4}},
        {"c++ raw string", D::CFamily, "auto s = R\"x(\n// inside\n/* inside\n)x\";\n// after\n", {5}},
        {"c++ digit separators", D::CFamily, "int n = 1'0; char q = '\"'; /* open\n still\n*/\nint z;\n", {2, 3}},
        {"rust attributes, nested blocks, strings", D::Rust,
         "#![allow(dead_code)]\n#[derive(Debug)]\n/* a /* b */\n still */\nlet s = \"multi\n// in string\n\";\n", {3, 4}},
        {"rust lifetimes and chars", D::Rust,
         "fn f<'a>(x: &'a str) -> char { '\"' }\n// c\nlet q = '\\'';\n/// doc\n", {2, 4}},
        {"rust raw strings", D::Rust, "let r = r#\"\n// inside \"raw\"\n\"#;\n//! inner doc\n", {4}},
        {"javascript templates and regular expressions", D::JavaScript,
         "const t = `a ${ `b` }\n// in template\n${x}`;\nconst re = /[/*]/;\nlet y = 1;\n/* c */\nz = a / b; // d\n", {6}},
        {"javascript division and keywords", D::JavaScript, "x = a / b / c;\nreturn /'/.test(s);\n// c\n", {3}},
        {"go raw strings", D::Go, "s := `\n// inside\n`\n// c\n", {4}},
        {"c# verbatim and raw strings", D::CSharp,
         "#region R\nvar s = @\"a \"\" b\n// inside\";\nvar t = \"\"\"\n// inside\n\"\"\";\n// c\n", {7}},
        {"java text blocks", D::Java, "String s = \"\"\"\n    // inside\n    \"\"\";\n// c\nchar c = '\"';\n", {4}},
        {"kotlin raw strings", D::Kotlin, "val s = \"\"\"\n// inside\n\"\"\"\n/* a /* b */ c */\n", {4}},
        {"swift extended delimiters", D::Swift, "let s = #\"\"\"\n// in \"\"\" raw\n\"\"\"#\n// c\n", {4}},
        {"scala symbols and chars", D::Scala, "val s = 'sym\nval c = '\"'\n// c\nval t = \"\"\"\n// in\n\"\"\"\n", {3}},
        {"css has no line comments", D::Css, "a { b: url(//x); }\n// not a comment\n/* c */\n", {3}},
        {"scss", D::Scss, "// c\na { content: \"/*\"; }\n$x: 1;\n", {1}},
        {"python markers that are code", D::Python,
         "#!/usr/bin/env python3\n# comment\ndef url_for(endpoint, *, method=None):\n    f(\n        *args,\n"
         "    )\n    x = 1  # trailing\n",
         {2}},
        {"python continuation lines", D::Python, "x = 1 \\\n# ends the statement\n# c\n", {3}},
        {"python strings", D::Python,
         "s = \"\"\"\n# not a comment\n\"\"\"\nt = '#'\nu = '''\n# nor this\n'''\n    # indented comment\n", {8}},
        {"shell", D::Shell,
         "#!/bin/sh\n# c\necho $# ${#x} a#b\ncat <<EOF\n# body\nEOF\ncat <<-'END'\n\t# body\n\tEND\nx='a\n# in\n'\n# d\n",
         {2, 13}},
        {"shell commands inside double quotes", D::Shell,
         "m=\"$(gettext \"can't\")\"\n# c\nx=\"$(( (1) ))\" y='\n# in\n'\n", {2}},
        {"shell continuation lines", D::Shell, "run a \\\n# ends the command\n# c\n", {3}},
        {"shell ansi-c quotes and arithmetic", D::Shell, "x=$'it\\'s'\ny=$((1 << n))\n# c\n", {3}},
        {"ruby", D::Ruby,
         "=begin\ndoc\n=end\nx = <<~SQL\n  # in heredoc\n  SQL\nw = %w(a b\n# in list)\nc = ?#\n# c\n", {1, 2, 3, 10}},
        {"ruby continuation lines", D::Ruby, "=begin\nend \\\n=end\nx = 1 \\\n# ends the statement\n# c\n",
         {1, 2, 3, 6}},
        {"ruby strings and regular expressions", D::Ruby, "s = \"a #{b} \n# in\"\nr = /#/\n# c\n", {4}},
        {"ruby data after __END__", D::Ruby, "x = 1\n__END__\n# data\n", {}},
        {"r", D::R, "# c\ns <- \"a\n# in\"\nr <- r\"(\n# in)\"\nx %in% y # t\n", {1}},
        {"elixir", D::Elixir,
         "@moduledoc \"\"\"\n# Heading\n\"\"\"\n# c\nx = ~S(\n# in)\nc = ?#\n# d\n", {4, 8}},
        {"yaml", D::Yaml,
         "# c\nkey: |\n  # content\n  more\nurl: http://x#y\na: 'it''s # no'\nb: \"multi\n  # in\"\nd: don't\n  # c2\n",
         {1, 10}},
        {"yaml sequences and documents", D::Yaml, "---\n- |\n  # content\n- x # t\n--- >\n # folded\n", {}},
        {"toml", D::Toml, "# c\ns = \"\"\"\n# in\n\"\"\"\na = \"#\"\nb = '''\n# in\n'''\n", {1}},
    };
    return table;
}

TEST(CompressionComments, WholeLineCommentsPerDialect) {
    // EXPECT_EQ does not stop the loop, so one run reports every failing case, each labelled by
    // its name.
    for (const Case& c : cases()) EXPECT_EQ(comment_lines(c.dialect, c.text), c.comments) << c.name;
}

// A comment opener in a string nested in an interpolation is code: read as
// a comment, it took every line after it up to the next "*/". Each text's
// second line is code, its third a comment.
TEST(CompressionComments, StringsInsideInterpolationsAreStrings) {
    const std::vector<Case> table = {
        {"kotlin template", D::Kotlin, "val t = \"${m[\"/*\"]}\"\nval u = 1\n// c\n", {3}},
        {"kotlin raw string template", D::Kotlin, "val t = \"\"\"${m[\"/*\"]}\"\"\"\nval u = 1\n// c\n", {3}},
        {"kotlin escaped dollar", D::Kotlin, "val t = \"\\${\" + \"/*\"\nval u = 1\n// c\n", {3}},
        {"scala interpolation", D::Scala, "val t = s\"${\"/*\"}\"\nval u = 1\n// c\n", {3}},
        {"scala custom interpolator, triple quotes", D::Scala,
         "val t = sql\"\"\"${\"/*\"}\"\"\"\nval u = 1\n// c\n", {3}},
        {"scala $$ and $\" stand for themselves", D::Scala,
         "val t = s\"$${\" + \"/*\"\nval u = s\"a$\"b\" + \"/*\"\nval v = 1\n// c\n", {4}},
        {"scala keyword before a plain string", D::Scala, "val t = if (c) 1 else\"${\" + \"/*\"\nval u = 1\n// c\n",
         {3}},
        {"scala plain string", D::Scala, "val t = \"${\" + \"/*\"\nval u = 1\n// c\n", {3}},
        {"swift interpolation", D::Swift, "let t = \"\\(d[\"/*\"])\"\nlet u = 1\n// c\n", {3}},
        {"swift escaped backslash", D::Swift, "let t = \"\\\\(\" + \"/*\"\nlet u = 1\n// c\n", {3}},
        {"swift multi-line string", D::Swift, "let t = \"\"\"\n\\(d[\"/*\"])\n\"\"\"\n// c\n", {4}},
        {"swift raw string", D::Swift, "let t = #\"\\#(d[\"/*\"]) \\(\"#\nlet u = 1\n// c\n", {3}},
        {"c# interpolation", D::CSharp, "var t = $\"{d[\"/*\"]}\";\nvar u = 1;\n// c\n", {3}},
        {"c# doubled brace", D::CSharp, "var t = $\"{{\" + \"/*\";\nvar u = 1;\n// c\n", {3}},
        {"c# verbatim interpolation", D::CSharp, "var t = $@\"{d[\"/*\"]}\";\nvar u = @$\"{d[\"/*\"]}\";\n// c\n",
         {3}},
        {"c# raw interpolation", D::CSharp, "var t = $$\"\"\"{{d[\"/*\"]}}\"\"\";\nvar u = 1;\n// c\n", {3}},
        {"c# plain string", D::CSharp, "var t = \"{\" + \"/*\";\nvar u = 1;\n// c\n", {3}},
        {"scss interpolation", D::Scss, "a { content: \"#{\"/*\"}\" '#{'/*'}'; }\nb { c: d; }\n// c\n", {3}},
        {"scss escaped interpolation", D::Scss, "a { content: \"\\#{\" \"/*\"; }\nb { c: d; }\n// c\n", {3}},
        {"javascript template", D::JavaScript, "const t = `${m[\"/*\"]}`;\nconst u = 1;\n// c\n", {3}},
    };
    // Each interpolation case is checked on its own and labelled by name, like the main table.
    for (const Case& c : table) EXPECT_EQ(comment_lines(c.dialect, c.text), c.comments) << c.name;
}

// Strings nested in holes a thousand deep, of two kinds in turn and with
// brackets open in each hole, close in order.
TEST(CompressionComments, DeeplyNestedInterpolationsCloseInOrder) {
    // For each depth, open gains an opener and close gains the matching closer at its front, so
    // closers mirror openers. Even depths open a plain string, a hole and a brace; odd depths open
    // a triple-quoted string and a hole. After i = 0 and i = 1, open is "\"${ {\"\"\"${ " and
    // close is " }\"\"\"} }\"".
    std::string open, close;
    for (int i = 0; i < 1000; ++i) {
        open += i % 2 == 0 ? "\"${ {" : "\"\"\"${ ";
        close.insert(0, i % 2 == 0 ? "} }\"" : " }\"\"\"");
    }
    // The second text nests 2000 levels deep. close + close mirrors open + open, because close is
    // already the exact reverse of open.
    for (const std::string& depth : {open + "x" + close, open + open + "x" + close + close}) {
        const std::string text = "val t = " + depth + " + \"/*\"\nval u = 1\n// c\n";
        EXPECT_EQ(comment_lines(D::Kotlin, text), std::vector<int>{3});
    }
}

// A long run of one quote, in each dialect: its strings open and close in
// turn (in C#, the run opens a raw string that never closes), the next line
// is code, and the scan is linear (each scanner took minutes on a megabyte
// of them, and the time grew with its square).
TEST(CompressionComments, LongRunsOfQuotesAreReadInLinearTime) {
    struct Row {
        D dialect;
        const char* comment;
        std::vector<int> comments;
    };
    const Row rows[] = {
        {D::CFamily, "/* c */", {3}}, {D::CSharp, "/* c */", {}},    {D::Java, "/* c */", {3}},
        {D::JavaScript, "/* c */", {3}}, {D::Go, "/* c */", {3}},     {D::Rust, "/* c */", {3}},
        {D::Kotlin, "/* c */", {3}}, {D::Swift, "/* c */", {3}},     {D::Scala, "/* c */", {3}},
        {D::Scss, "/* c */", {3}},   {D::Css, "/* c */", {3}},       {D::Python, "# c", {3}},
        {D::Shell, "# c", {3}},      {D::Ruby, "# c", {3}},          {D::R, "# c", {3}},
        {D::Elixir, "# c", {3}},     {D::Yaml, "# c", {3}},          {D::Toml, "# c", {3}},
    };
    // A multiple of 6, so that pairs and triples all close.
    const std::string run(6 * 50000, '"');
    // The clock spans all eighteen dialects, so the five-second bound applies to their sum, not to
    // each one.
    const auto start = std::chrono::steady_clock::now();
    for (const Row& row : rows) {
        // Each text has three lines: the quote run after "x = ", the code line "y = 1", and the
        // comment.
        const std::string text = "x = " + run + "\ny = 1\n" + row.comment + "\n";
        // The dialect is streamed as its integer value to identify a failing row.
        EXPECT_EQ(comment_lines(row.dialect, text), row.comments) << static_cast<int>(row.dialect);
    }
    // About 0.1 s here even under a sanitizer; the quadratic reading took
    // minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(CompressionComments, BlankLinesAreNotComments) {
    EXPECT_EQ(comment_lines(D::Python, "\n  \n# c\n"), std::vector<int>{3});
    // Empty text splits into no lines, which gives no flags and an empty result.
    EXPECT_EQ(comment_lines(D::Python, ""), std::vector<int>{});
}

TEST(CompressionComments, DialectOfTheWalkLanguage) {
    struct Row {
        // The language is optional, and comment_dialect also sees the path. Both "R" rows give
        // language "r", yet "model.R" maps to R while "report.Rmd" maps to no dialect. Without a
        // language, "configure" gets none.
        std::optional<std::string_view> language;
        std::string_view path;
        std::optional<D> dialect;
    };
    // "typescript" shares the JavaScript rules, while "tsx", "php", "lua" and "make" have no
    // dialect. Files of those languages therefore keep their comment lines at the balanced level.
    const Row rows[] = {
        {"python", "a/b.py", D::Python},  {"c", "x.h", D::CFamily},     {"cpp", "x.hpp", D::CFamily},
        {"rust", "lib.rs", D::Rust},      {"bash", "run.sh", D::Shell}, {"shell", ".bashrc", D::Shell},
        {"yaml", "ci.yml", D::Yaml},      {"toml", "Cargo.toml", D::Toml},
        {"typescript", "a.ts", D::JavaScript},
        {"r", "model.R", D::R},           {"r", "report.Rmd", std::nullopt},
        {"markdown", "README.md", std::nullopt}, {"text", "a.txt", std::nullopt},
        {"php", "i.php", std::nullopt},   {"tsx", "a.tsx", std::nullopt}, {"lua", "a.lua", std::nullopt},
        {"make", "Makefile", std::nullopt}, {std::nullopt, "configure", std::nullopt},
    };
    // The path is streamed to identify a failing row.
    for (const Row& row : rows) EXPECT_EQ(comment_dialect(row.language, row.path), row.dialect) << row.path;
}

}  // namespace
