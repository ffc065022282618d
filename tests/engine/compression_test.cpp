/*
 * Tests apply_compression across its levels and the line helpers it relies on. compressed_file
 * places one file with content, symbols and language in a vector, compresses it in place and
 * returns it; compress keeps only the content. The levels build on one another: None returns the
 * bytes unchanged, Minimal drops blank lines and normalises line ends, Balanced also drops the
 * file language's comment lines, and Aggressive and Extreme keep only declaration lines. Focused
 * shows symbol ranges with context and headers, and Semantic matches semantic_compress_text. Each
 * output line also carries its source line number, with 0 for text a level writes itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "compression/apply.hpp"
#include "compression/focused.hpp"
#include "compression/line_filters.hpp"
#include "compression/line_origins.hpp"
#include "compression/lines.hpp"
#include "semantic/semantic.hpp"
#include "text/white_space.hpp"

namespace {

using tarvelline::compression::CompressionLevel;
using tarvelline::model::Symbol;
using tarvelline::model::SymbolKind;
using tarvelline::model::Visibility;
using tarvelline::model::RepoFile;
namespace cmp = tarvelline::compression;

RepoFile compressed_file(const std::string& content, CompressionLevel level, std::vector<Symbol> symbols = {},
                         std::optional<std::string> language = std::nullopt) {
    // apply_compression works on a whole vector in place, so a single file is wrapped in one.
    std::vector<RepoFile> files(1);
    files[0].content = content;
    files[0].symbols = std::move(symbols);
    files[0].language = std::move(language);
    files[0].relative_path = "f";
    cmp::apply_compression(files, level);
    // The vector is discarded, so the file is moved out rather than copied.
    return std::move(files[0]);
}

std::string compress(const std::string& content, CompressionLevel level, std::vector<Symbol> symbols = {}) {
    // content is dereferenced without a check. The input always has content here, and
    // ContentlessFilesUntouchedAtEveryLevel shows that a file which starts with content keeps it.
    return *compressed_file(content, level, std::move(symbols)).content;
}

// "line 1\nline 2\n...\nline n\n"
std::string numbered_lines(int n) {
    std::string s;
    // Every line ends in "\n", including the last, as source files usually do.
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

std::string lines_range(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) {
        if (i != from) s += "\n";
        s += "line " + std::to_string(i);
    }
    return s;
}

// start and end are used as 1-based, inclusive line numbers. Zero, reversed or out-of-file values
// test the Focused fallbacks.
Symbol sym(const std::string& name, SymbolKind kind, std::uint32_t start, std::uint32_t end,
           Visibility vis = Visibility::Public) {
    Symbol s;
    s.name = name;
    s.kind = kind;
    s.start_line = start;
    s.end_line = end;
    s.visibility = vis;
    return s;
}

TEST(CompressionLines, SplitAndJoin) {
    using V = std::vector<std::string_view>;
    // Empty text has no lines, while "\n" is one empty line.
    EXPECT_EQ(cmp::split_lines(""), V{});
    EXPECT_EQ(cmp::split_lines("\n"), V{""});
    // "\r\n" ends a line, but a lone "\r" stays inside it, as in "b\rc".
    EXPECT_EQ(cmp::split_lines("a\r\nb\rc\n\nd"), (V{"a", "b\rc", "", "d"}));
    EXPECT_EQ(cmp::split_lines("a\n"), V{"a"});
    // join_lines adds no final newline, which is why compressed outputs lack one.
    EXPECT_EQ(cmp::join_lines({}), "");
    EXPECT_EQ(cmp::join_lines({"a", "", "b"}), "a\n\nb");
}

TEST(CompressionLines, UnicodeWhiteSpaceTrim) {
    using tarvelline::text::trim_white_space;
    // Tab, no-break space, ideographic space, line separator and "\r" are all Unicode White_Space,
    // so they are trimmed from both ends while the inner space stays.
    EXPECT_EQ(trim_white_space("\t\u00A0 x y\u3000\u2028\r"), "x y");
    EXPECT_EQ(trim_white_space("\u200B x"), "\u200B x");  // zero-width space is not White_Space
    EXPECT_EQ(trim_white_space("\xE3\x80"), "\xE3\x80");   // truncated character stays
    // The next-line character U+0085 counts as white space, so this line trims to nothing.
    EXPECT_EQ(trim_white_space(" \u0085 "), "");
}

TEST(CompressionLevels, NoneKeepsEveryByte) {
    // The text mixes "\r\n", a blank line, a comment-like line and a line separator, and None must
    // return all of it byte for byte.
    const std::string text = "a\r\n\r\n  # c \n\xE2\x80\xA8\n";
    EXPECT_EQ(compress(text, CompressionLevel::None), text);
}

TEST(CompressionLevels, Minimal) {
    // "\r\n" becomes "\n", the blank line and the final newline go, and leading and trailing
    // spaces on kept lines remain.
    EXPECT_EQ(compress("a\r\n\r\n  b  \n", CompressionLevel::Minimal), "a\n  b  ");
    // A line holding only a no-break space and an ideographic space counts as blank, so it is
    // dropped.
    EXPECT_EQ(compress("x\n\u00A0\u3000\ny", CompressionLevel::Minimal), "x\ny");
    EXPECT_EQ(compress("", CompressionLevel::Minimal), "");
    // A text of only blank lines compresses to the empty string.
    EXPECT_EQ(compress("\n\n", CompressionLevel::Minimal), "");
}

TEST(CompressionLevels, BalancedDropsCommentsByTheFilesLanguage) {
    const std::string text =
        "#include <x.h>\n# comment\n#[derive(Debug)]\n// note\n/* block\n   * middle\n* 2 */\n*ptr = 5;\n"
        "x = 1 # note\n/\n\n  int y;\r\n";
    const auto balanced = [&](const char* language) {
        return *compressed_file(text, CompressionLevel::Balanced, {}, std::string(language)).content;
    };
    // C: "//" lines and the lines of the block go; the preprocessor line, the
    // stray "#" lines and the pointer statement stay.
    EXPECT_EQ(balanced("c"), "#include <x.h>\n# comment\n#[derive(Debug)]\n*ptr = 5;\nx = 1 # note\n/\n  int y;");
    // Python: "#" lines go, nothing else.
    EXPECT_EQ(balanced("python"), "// note\n/* block\n   * middle\n* 2 */\n*ptr = 5;\nx = 1 # note\n/\n  int y;");
    // Without known comments (Markdown, text, no language) only blank lines go.
    EXPECT_EQ(balanced("markdown"), compress(text, CompressionLevel::Minimal));
    EXPECT_EQ(compress(text, CompressionLevel::Balanced), compress(text, CompressionLevel::Minimal));
}

TEST(CompressionLevels, AggressiveAndExtremeKeepDeclarations) {
    const std::string text =
        "pub fn main() {\n    def run(self):\npub(super) fn f()\nasync function f()\nfn\n  fn x\n"
        "let a = 1;\nexport default x\ntype T = u8\nimpl Foo {\nasync def go():\n";
    // Seven of the eleven lines stay, with their indentation. "pub(super) fn f()", "async function
    // f()", the bare "fn" and "let a = 1;" are dropped, and Extreme gives the same result on this
    // text.
    const std::string expected = "pub fn main() {\n    def run(self):\n  fn x\nexport default x\ntype T = u8\nimpl Foo {\nasync def go():";
    EXPECT_EQ(compress(text, CompressionLevel::Aggressive), expected);
    EXPECT_EQ(compress(text, CompressionLevel::Extreme), expected);
}

TEST(CompressionLevels, ContentlessFilesUntouchedAtEveryLevel) {
    // Each level value from 0 through 6 is tried. files[0] has symbols but no content and must
    // stay without content, even at levels that build output from symbols.
    for (int l = 0; l <= 6; ++l) {
        std::vector<RepoFile> files(2);
        files[0].symbols.push_back(sym("f", SymbolKind::Function, 1, 1));
        files[1].content = "keep\n";
        cmp::apply_compression(files, static_cast<CompressionLevel>(l));
        EXPECT_FALSE(files[0].content.has_value()) << l;
        EXPECT_TRUE(files[1].content.has_value()) << l;
    }
}

TEST(CompressionFocused, WithoutSymbolsEqualsAggressive) {
    const std::string text = "fn a() {}\nlet x = 1;\n  def b():\n";
    // With no symbols to focus on, Focused falls back to the Aggressive declaration lines.
    EXPECT_EQ(compress(text, CompressionLevel::Focused), compress(text, CompressionLevel::Aggressive));
}

TEST(CompressionFocused, OneFunctionWithContext) {
    EXPECT_EQ(compress(numbered_lines(100), CompressionLevel::Focused, {sym("main", SymbolKind::Function, 10, 12)}),
              "// Focused symbols: function: main\n" + lines_range(8, 14) + "\n\n");
    EXPECT_EQ(compress("only\n", CompressionLevel::Focused, {sym("f", SymbolKind::Function, 1, 1)}),
              "// Focused symbols: function: f\nonly\n\n");
    // Context is clamped to the file at both ends.
    EXPECT_EQ(compress(numbered_lines(5), CompressionLevel::Focused, {sym("f", SymbolKind::Struct, 2, 9)}),
              "// Focused symbols: struct: f\n" + lines_range(1, 5) + "\n\n");
}

TEST(CompressionFocused, MergesTouchingAndOverlappingRanges) {
    // a at 10–12 widens to 8–14 and b at 15–20 to 13–22. These overlap, so one block 8–22 lists
    // both labels in block order.
    const std::string text = numbered_lines(100);
    // Given in reverse order: blocks are ordered by first line.
    EXPECT_EQ(compress(text, CompressionLevel::Focused,
                       {sym("b", SymbolKind::Function, 15, 20), sym("a", SymbolKind::Class, 10, 12)}),
              "// Focused symbols: class: a, function: b\n" + lines_range(8, 22) + "\n\n");
    // 8-14 and 15-22 touch.
    EXPECT_EQ(compress(text, CompressionLevel::Focused,
                       {sym("a", SymbolKind::Function, 10, 12), sym("b", SymbolKind::Function, 17, 20)}),
              "// Focused symbols: function: a, function: b\n" + lines_range(8, 22) + "\n\n");
    // 8-14 and 16-22 stay apart.
    EXPECT_EQ(compress(text, CompressionLevel::Focused,
                       {sym("a", SymbolKind::Function, 10, 12), sym("b", SymbolKind::Function, 18, 20)}),
              "// Focused symbols: function: a\n" + lines_range(8, 14) + "\n\n" +
                  "// Focused symbols: function: b\n" + lines_range(16, 22) + "\n\n");
    // Equal labels are listed once per block.
    EXPECT_EQ(compress(text, CompressionLevel::Focused,
                       {sym("a", SymbolKind::Function, 10, 12), sym("a", SymbolKind::Function, 11, 13)}),
              "// Focused symbols: function: a\n" + lines_range(8, 15) + "\n\n");
}

TEST(CompressionFocused, SelectionLimitsAndFallbacks) {
    const std::string text = numbered_lines(400);
    std::vector<Symbol> forty;
    for (int i = 0; i < 40; ++i) forty.push_back(sym(std::string("f").append(std::to_string(i)), SymbolKind::Function, 10 * i + 5, 10 * i + 5));
    const std::string out40 = compress(text, CompressionLevel::Focused, forty);
    EXPECT_NE(out40.find("function: f29\n"), std::string::npos);
    EXPECT_EQ(out40.find("function: f30\n"), std::string::npos);

    // Only methods and imports: the first 20 non-imports, whatever their visibility.
    std::vector<Symbol> methods{sym("os", SymbolKind::Import, 1, 1)};
    // The 25 private methods are counted after the import is set aside. m19 appears and m20 does
    // not, which gives the twenty-symbol limit for methods.
    for (int i = 0; i < 25; ++i)
        methods.push_back(sym(std::string("m").append(std::to_string(i)), SymbolKind::Method, 10 * i + 5, 10 * i + 5,
                              Visibility::Private));
    const std::string outm = compress(text, CompressionLevel::Focused, methods);
    EXPECT_NE(outm.find("method: m19\n"), std::string::npos);
    EXPECT_EQ(outm.find("method: m20\n"), std::string::npos);
    EXPECT_EQ(outm.find("import"), std::string::npos);

    // Private functions only: the fallback shows them.
    EXPECT_EQ(compress(text, CompressionLevel::Focused, {sym("p", SymbolKind::Function, 3, 3, Visibility::Private)}),
              "// Focused symbols: function: p\n" + lines_range(1, 5) + "\n\n");
    // A private function beside a public one is not shown.
    EXPECT_EQ(compress(text, CompressionLevel::Focused,
                       {sym("p", SymbolKind::Function, 3, 3, Visibility::Private), sym("q", SymbolKind::Enum, 50, 50)}),
              "// Focused symbols: enum: q\n" + lines_range(48, 52) + "\n\n");

    // Only imports: declaration lines.
    const std::string decl = "import os\nfn main() {}\n";
    // The import alone gives nothing to focus on, so the output is the declaration lines, as at
    // Aggressive.
    EXPECT_EQ(compress(decl, CompressionLevel::Focused, {sym("os", SymbolKind::Import, 1, 1)}), "fn main() {}");
}

TEST(CompressionFocused, AdditionalSignatures) {
    Symbol zero = sym("f", SymbolKind::Function, 0, 0);
    zero.signature = "  fn f(x: u8)  \n";
    Symbol backwards = sym("g", SymbolKind::Trait, 5, 4);
    backwards.signature = "trait G";
    Symbol beyond = sym("h", SymbolKind::Interface, 11, 12);
    beyond.signature = "interface H";
    Symbol unsigned_ = sym("u", SymbolKind::Function, 0, 0);  // contributes nothing
    EXPECT_EQ(compress(numbered_lines(10), CompressionLevel::Focused,
                       {zero, backwards, beyond, unsigned_, sym("k", SymbolKind::Function, 5, 5)}),
              "// Focused symbols: function: k\n" + lines_range(3, 7) + "\n\n" +
                  "// Additional signatures\n// function: f\nfn f(x: u8)\n// trait: g\ntrait G\n"
                  "// interface: h\ninterface H\n");
    // When only signatures are usable, the section stands alone with no block before it.
    EXPECT_EQ(compress(numbered_lines(10), CompressionLevel::Focused, {zero}),
              "// Additional signatures\n// function: f\nfn f(x: u8)\n");
    // Nothing usable at all: declaration lines.
    EXPECT_EQ(compress("def a():\nx\n", CompressionLevel::Focused, {unsigned_}), "def a():");
    // Symbols but an empty text: the empty text.
    EXPECT_EQ(compress("", CompressionLevel::Focused, {sym("k", SymbolKind::Function, 1, 1)}), "");
}

TEST(CompressionFocused, HugeLineNumbersSaturate) {
    // An end of 0xFFFFFFFF plus two lines of context would overflow 32 bits. It saturates instead
    // and is clamped to the file end, so both lines show. The start of 2 − 2 = 0 is clamped to 1.
    EXPECT_EQ(compress("a\nb\n", CompressionLevel::Focused, {sym("f", SymbolKind::Function, 2, 0xFFFFFFFFu)}),
              "// Focused symbols: function: f\na\nb\n\n");
}

TEST(CompressionLevels, SemanticUsesTheCompressorWithDefaults) {
    std::string text;
    // Ten 150-character lines, each of one letter, are separated by blank lines.
    for (int i = 0; i < 10; ++i) text += std::string(150, static_cast<char>('a' + i)) + "\n\n";
    tarvelline::semantic::SemanticConfig config;
    config.budget_ratio = 0.5f;
    config.similarity_threshold = 0.7f;
    // Equality with this direct call holds only if the Semantic level runs the compressor with
    // these same budget and similarity values.
    const auto direct = tarvelline::semantic::semantic_compress_text(config, text);
    // The call returns a variant, and holding a string marks success.
    ASSERT_TRUE(std::holds_alternative<std::string>(direct));
    const std::string out = compress(text, CompressionLevel::Semantic);
    EXPECT_EQ(out, std::get<std::string>(direct));
    // A different output shows the budget actually cut the text.
    EXPECT_NE(out, text);
}

TEST(CompressionLineNumbers, EveryLevelNumbersTheLinesItKept) {
    // Line numbers are indexed by output line. Each holds the 1-based source line copied there, or
    // 0 for text the level wrote.
    const std::string text =
        "import os\n\n# note\n\ndef first():\n    return 1\n\ndef second():\n    return 2\n";
    using N = std::vector<std::uint32_t>;
    const auto numbers = [&](CompressionLevel level, std::vector<Symbol> symbols = {}) {
        return compressed_file(text, level, std::move(symbols), std::string("python")).line_numbers;
    };
    // Unchanged content is numbered too: no format then reads a line's own
    // text as its number.
    EXPECT_EQ(numbers(CompressionLevel::None), (N{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(numbers(CompressionLevel::Minimal), (N{1, 3, 5, 6, 8, 9}));
    EXPECT_EQ(numbers(CompressionLevel::Balanced), (N{1, 5, 6, 8, 9}));
    // Only the two "def" lines count as declarations.
    EXPECT_EQ(numbers(CompressionLevel::Aggressive), (N{5, 8}));
    EXPECT_EQ(numbers(CompressionLevel::Extreme), (N{5, 8}));
    // The header and the empty line after the block are the level's own.
    EXPECT_EQ(numbers(CompressionLevel::Focused,
                      {sym("first", SymbolKind::Function, 5, 6), sym("second", SymbolKind::Function, 8, 9)}),
              (N{0, 3, 4, 5, 6, 7, 8, 9, 0}));
    Symbol lost = sym("lost", SymbolKind::Function, 0, 0);
    lost.signature = "def lost():";
    // first at 5 widens to 3–7. The empty line ending the block and the three signature-section
    // lines ("// Additional signatures", "// function: lost", "def lost():") are written text, so
    // each gets 0.
    EXPECT_EQ(numbers(CompressionLevel::Focused, {sym("first", SymbolKind::Function, 5, 5), lost}),
              (N{0, 3, 4, 5, 6, 7, 0, 0, 0, 0}));
    // Cut after line 5; the note that says so is the compressor's.
    EXPECT_EQ(numbers(CompressionLevel::Semantic), (N{1, 2, 3, 4, 5, 0}));
}

TEST(CompressionLineNumbers, OnlyWholeCopiedLinesCarryANumber) {
    using N = std::vector<std::uint32_t>;
    // The build callback fills a CopiedText by copying views into source or writing new text.
    // source_line_numbers then gives each output line a source line number, or 0 when the line is
    // not one whole source line.
    const auto numbers = [](std::string_view source, auto build) {
        tarvelline::text::CopiedText out(source);
        build(out, source);
        return cmp::source_line_numbers(out);
    };
    // Part of a line, a line begun by new text, a copy that starts mid-line.
    EXPECT_EQ(numbers("abc\ndef\n", [](auto& o, std::string_view s) { o.copy(s.substr(0, 2)); }), N{0});
    EXPECT_EQ(numbers("abc\ndef\n", [](auto& o, std::string_view s) { o.write("// "); o.copy(s.substr(0, 3)); }),
              N{0});
    EXPECT_EQ(numbers("abc\ndef\n", [](auto& o, std::string_view s) { o.copy(s.substr(1, 6)); }), (N{0, 2}));
    // Whole lines, copied line by line or in one run, in any order.
    EXPECT_EQ(numbers("abc\ndef\n", [](auto& o, std::string_view s) { o.copy(s); }), (N{1, 2}));
    // The source has no final newline. "def" is copied before "abc", so the numbers follow output
    // order: 2, then 1.
    EXPECT_EQ(numbers("abc\ndef", [](auto& o, std::string_view s) {
                  o.copy(s.substr(4));
                  o.write('\n');
                  o.copy(s.substr(0, 3));
              }),
              (N{2, 1}));
    // Line ends: "\r\n" in the source, a lone "\r" kept by the copy; empty lines,
    // copied or written.
    EXPECT_EQ(numbers("a\r\n\r\nb\r\n", [](auto& o, std::string_view s) {
                  o.copy(s.substr(0, 1));
                  o.write('\n');
                  o.copy(s.substr(3, 0));
                  o.write('\n');
                  o.copy(s.substr(5, 1));
              }),
              (N{1, 2, 3}));
    // Here the empty middle line is written rather than copied, so it gets 0.
    EXPECT_EQ(numbers("a\n\nb", [](auto& o, std::string_view s) {
                  o.copy(s.substr(0, 1));
                  o.write("\n\n");
                  o.copy(s.substr(3, 1));
              }),
              (N{1, 0, 3}));
    EXPECT_EQ(numbers("x\r\r\ny\n\nz", [](auto& o, std::string_view s) {
                  o.copy(s.substr(0, 2));
                  o.write('\n');
                  o.copy(s.substr(4));
              }),
              (N{1, 2, 3, 4}));
    // A view that is not into the source counts as new text.
    const std::string elsewhere = "abc";
    // elsewhere has the same text as the source, but it lies in other memory. Matching goes by
    // where a view points, not by its text, so the line gets 0.
    EXPECT_EQ(numbers("abc", [&](auto& o, std::string_view) { o.copy(elsewhere); }), N{0});
}

}  // namespace
