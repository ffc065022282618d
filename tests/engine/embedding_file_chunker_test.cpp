/*
 * Tests the embedding chunker, which turns a source text and its parsed symbols into chunks. Each
 * symbol gets a chunk with context lines around it, symbols over the token budget become numbered
 * parts, and the lines no symbol covers form a top-level chunk. plan_symbol_parts and
 * for_each_symbol_part decide the part ranges, and the tests recompute those ranges to predict the
 * chunker's output. Other cases cover the trimming of very long lines, secret masking that keeps
 * the cut points, module and qualified names, and test marks. The fixture tests run
 * chunk_file_for_embedding on real files to check its size, line-length, encoding and symlink
 * rules.
 */
#include "embedding/file_chunker.hpp"

#include <algorithm>
#include <filesystem>

#include "embedding/hasher.hpp"
#include "embedding/symbol_parts.hpp"
#include "security/security.hpp"
#include "temp_dir.hpp"
#include "text/utf8.hpp"

#include <gtest/gtest.h>

namespace tarvelline::embedding {
namespace {

using model::Symbol;
using model::SymbolKind;
using Range = std::pair<std::uint64_t, std::uint64_t>;

// Builds a symbol from its lines only; the byte offsets keep their defaults unless a test sets
// them.
Symbol symbol(const char* name, std::uint32_t start, std::uint32_t end, SymbolKind kind = SymbolKind::Function) {
    Symbol s;
    s.name = name;
    s.kind = kind;
    s.start_line = start;
    s.end_line = end;
    return s;
}

std::string numbered_lines(int n, const char* word = "line") {
    std::string text;
    for (int i = 1; i <= n; ++i) text += std::string(word) + " " + std::to_string(i) + " alpha beta gamma\n";
    return text;
}

EmbedChunker chunker_with(std::uint32_t max_tokens, std::uint32_t min_tokens, std::uint32_t context_lines) {
    EmbedChunker c;
    c.settings.max_tokens = max_tokens;
    c.settings.min_tokens = min_tokens;
    c.settings.context_lines = context_lines;
    return c;
}

// The third field marks the file as a test file; it is false here.
const FileChunkInput kInput{"src/util/io.py", "Python", false};

// Records each zero-based, half-open range that for_each_symbol_part offers; keep[k] answers for
// the k-th range and decides whether it counts as kept, and an empty keep accepts all.
std::vector<Range> offered_parts(const PartPlan& plan, std::uint64_t lines, std::vector<bool> keep) {
    std::vector<Range> seen;
    for_each_symbol_part(plan, lines, [&](std::uint64_t s, std::uint64_t e) {
        seen.emplace_back(s, e);
        return keep.empty() ? true : static_cast<bool>(keep[seen.size() - 1]);
    });
    return seen;
}

TEST(EmbeddingParts, SplitExampleHundredLinesOfTwentyFiveHundredTokens) {
    // 100 lines at 2500 tokens is 25 tokens per line, so the 1000-token budget gives 40 lines and
    // the 100-token overlap budget gives 4 lines.
    const PartPlan plan = plan_symbol_parts(100, 2500, 1000, 100);
    EXPECT_EQ(plan.lines_per_part, 40u);
    EXPECT_EQ(plan.overlap, 4u);
    // The ends advance by 40 (40, 80, then the file end at 100), and each later part starts 4
    // lines before the previous end.
    EXPECT_EQ(offered_parts(plan, 100, {}), (std::vector<Range>{{0, 40}, {36, 80}, {76, 100}}));
    // A dropped first part: the next one starts without overlap.
    EXPECT_EQ(offered_parts(plan, 100, {false, true, true}), (std::vector<Range>{{0, 40}, {40, 80}, {76, 100}}));
    // Tiny budgets still advance a line at a time; no overlap budget, no overlap.
    EXPECT_EQ(plan_symbol_parts(3, 3000, 1, 100).lines_per_part, 1u);
    EXPECT_EQ(plan_symbol_parts(100, 2500, 1000, 0).overlap, 0u);
    // 250 tokens per line against an overlap budget of 1 still gives one line, so a nonzero budget
    // yields at least one line of overlap.
    EXPECT_EQ(plan_symbol_parts(10, 2500, 1000, 1).overlap, 1u);
}

TEST(EmbeddingFileChunker, VeryLongLinesKeepTheSymbolAndAMargin) {
    // 200 functions on one 6,000-byte line between two short lines: each chunk keeps its own
    // function and 500 bytes on each side of it, not the whole line once per function.
    std::string line;
    std::vector<Symbol> symbols;
    const std::string head = "var head = 1;\n";
    for (int i = 0; i < 200; ++i) {
        const std::string name = std::string("f").append(std::to_string(i));
        const std::string f = "function " + name + "(a){return a+" + std::to_string(1000 + i) + "}";
        Symbol s = symbol(name.c_str(), 2, 2);
        // Byte offsets count from the start of the whole text, so the head line's length is added.
        s.start_byte = static_cast<std::uint32_t>(head.size() + line.size());
        s.end_byte = static_cast<std::uint32_t>(s.start_byte + f.size());
        symbols.push_back(s);
        line += f;
    }
    const std::string text = head + line + "\nvar tail = 2;\n";
    // A 1000-token budget with 5 context lines, where the long line is the second of three.
    const auto chunks = chunk_source_text(chunker_with(1000, 0, 5), kInput, text, symbols);
    ASSERT_EQ(chunks.size(), 201u);  // and the top-level chunk
    // The marker that stands for the bytes trimmed away beside the kept span.
    const std::string cut = "[\xE2\x80\xA6]";
    const auto expect = [&](std::size_t i, const std::string& kept) {
        const std::string name = std::string("f").append(std::to_string(i));
        const auto chunk = std::find_if(chunks.begin(), chunks.end(), [&](const EmbedChunk& c) { return c.source.symbol == name; });
        ASSERT_NE(chunk, chunks.end()) << name;
        EXPECT_EQ(chunk->content, head + kept + "\nvar tail = 2;") << name;
        // All three lines are inside the window, and the reported range is given in lines, not as
        // the byte span.
        EXPECT_EQ(chunk->source.lines, (std::pair<std::uint32_t, std::uint32_t>{1, 3}));
    };
    // For f100 this is its offset within the long line and its length; the chunk keeps 500 bytes
    // before it and 500 after, with a marker on both sides.
    const std::size_t at = symbols[100].start_byte - head.size();
    const std::size_t own = symbols[100].end_byte - symbols[100].start_byte;
    expect(100, cut + line.substr(at - 500, own + 1000) + cut);
    // f0 starts the line, so nothing is cut on its left and no leading marker appears; likewise
    // f199 ends the line and has no trailing marker.
    expect(0, line.substr(0, symbols[0].end_byte - head.size() + 500) + cut);
    expect(199, cut + line.substr(symbols[199].start_byte - head.size() - 500));
    // The top-level chunk takes each line once, as before.
    EXPECT_EQ(chunks[200].content, "var head = 1;\nvar tail = 2;");
}

// Whether `masked` is `plain` with some characters replaced by one '*' each.
bool masks_in_place(std::string_view plain, std::string_view masked) {
    std::size_t p = 0;
    std::size_t m = 0;
    while (p < plain.size() && m < masked.size()) {
        const std::size_t unit = text::unit_length(plain, p);
        if (masked[m] == '*') {
            ++m;
        } else if (masked.substr(m, unit) == plain.substr(p, unit)) {
            m += unit;
        } else {
            return false;
        }
        p += unit;
    }
    return p == plain.size() && m == masked.size();
}

TEST(EmbeddingFileChunker, SecretsAreShownMaskedAtTheCutsOfTheTextOnDisk) {
    // Multi-byte secrets on a line too long to keep whole, in a symbol that is
    // split and in the lines no symbol covers: masking them shortens the text
    // in bytes, yet every chunk is cut where the text on disk is cut.
    const std::string value = "p\xC3\xA4ss" + std::string(40, 'w') + "\xC3\xB6rt9";
    const std::string head = "password = \"" + value + "\"\n";
    std::string line;
    std::vector<Symbol> symbols;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string f = "function " + name + "(a){var password=\"" + value + "\";return a}";
        Symbol s = symbol(name.c_str(), 2, 2);
        s.start_byte = static_cast<std::uint32_t>(head.size() + line.size());
        s.end_byte = static_cast<std::uint32_t>(s.start_byte + f.size());
        // Each signature stops partway into the value, so the signatures also carry secret text to
        // mask.
        s.signature = "function " + name + "(a){var password=\"" + value.substr(0, 20);
        symbols.push_back(s);
        line += f;
    }
    std::string body;
    for (int i = 0; i < 40; ++i) body += "    total += password_" + std::to_string(i) + " # password=" + value + "\n";
    Symbol big = symbol("big", 3, 43);
    const std::string text = head + line + "\ndef big():\n" + body + "tail = 1\n";
    big.start_byte = static_cast<std::uint32_t>(text.find("def big"));
    big.end_byte = static_cast<std::uint32_t>(text.find("tail = 1"));
    symbols.push_back(big);

    // 300 tokens with 2 context lines, so the long line is trimmed for each function and big is
    // split.
    EmbedChunker chunker = chunker_with(300, 0, 2);
    const auto plain = chunk_source_text(chunker, kInput, text, symbols);
    // The same input again, now with a scanner: the set of chunks must keep its shape while the
    // text is masked.
    chunker.security_scanner = security::new_security_scanner();
    const auto masked = chunk_source_text(chunker, kInput, text, symbols);
    ASSERT_EQ(masked.size(), plain.size());
    ASSERT_GT(plain.size(), 62u);  // the big symbol is split
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].source.symbol);
        EXPECT_EQ(masked[i].source.symbol, plain[i].source.symbol);
        EXPECT_EQ(masked[i].source.lines, plain[i].source.lines);
        EXPECT_EQ(masked[i].kind, plain[i].kind);
        EXPECT_TRUE(masks_in_place(plain[i].content, masked[i].content));
        // This span crosses from the run of 'w' into a two-byte character; finding it unmasked
        // would mean the secret survived.
        EXPECT_EQ(masked[i].content.find("ww\xC3\xB6"), std::string::npos);
        // The id and the token count are computed from the masked content, not carried over from
        // the plain chunk.
        EXPECT_EQ(masked[i].id, hash_chunk_content(masked[i].content).id);
        EXPECT_EQ(masked[i].tokens, count_chunk_tokens(chunker.settings, chunker.tokenizer, masked[i].content));
        if (plain[i].context.signature) {
            EXPECT_TRUE(masks_in_place(*plain[i].context.signature, *masked[i].context.signature));
            EXPECT_NE(*masked[i].context.signature, *plain[i].context.signature);
        }
        if (plain[i].part) {
            EXPECT_EQ(masked[i].part->of, plain[i].part->of);
        }
    }
}

TEST(EmbeddingFileChunker, WindowTakesContextLinesWithinTheFile) {
    const std::string text = "a = 1\nb = 2\ndef f():\n    return 1\nc = 3\nd = 4\n";
    const auto chunks = chunk_source_text(chunker_with(1000, 0, 5), kInput, text, {symbol("f", 3, 4)});
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].content, "a = 1\nb = 2\ndef f():\n    return 1\nc = 3\nd = 4");
    EXPECT_EQ(chunks[0].source.lines, (std::pair<std::uint32_t, std::uint32_t>{1, 6}));
    // The module path of src/util/io.py is src::util::io, with the symbol name appended.
    EXPECT_EQ(chunks[0].source.fqn, "src::util::io::f");
    EXPECT_EQ(chunks[0].kind, EmbedChunkKind::Function);
    EXPECT_EQ(chunks[1].kind, EmbedChunkKind::TopLevel);
    EXPECT_EQ(chunks[1].content, "a = 1\nb = 2\nc = 3\nd = 4");
    EXPECT_EQ(chunks[1].source.lines, (std::pair<std::uint32_t, std::uint32_t>{1, 6}));
    EXPECT_EQ(chunks[1].source.symbol, "<top_level>");
    EXPECT_FALSE(chunks[1].source.fqn.has_value());

    // With no context the window is exactly the symbol's lines, 2 and 3.
    const auto narrow = chunk_source_text(chunker_with(1000, 0, 0), kInput, "x\r\ndef f():\r\n  y\r\n", {symbol("f", 2, 3)});
    EXPECT_EQ(narrow[0].content, "def f():\n  y");  // CRLF files give LF chunks
    EXPECT_EQ(narrow[0].source.lines, (std::pair<std::uint32_t, std::uint32_t>{2, 3}));
}

TEST(EmbeddingFileChunker, LargeSymbolsBecomeNumberedPartsOfTheirWindow) {
    const std::string text = numbered_lines(60);
    // A budget of 100, min_tokens 1 and no context, so the 60-line symbol must be split.
    EmbedChunker chunker = chunker_with(100, 1, 0);
    Symbol big = symbol("big", 1, 60);
    big.signature = "def big():";
    big.calls = {"helper"};
    const auto chunks = chunk_source_text(chunker, kInput, text, {big});
    // The whole symbol's text is the file without its final newline, and its token count drives
    // the plan.
    const std::string whole = text.substr(0, text.size() - 1);
    const std::uint32_t total = count_chunk_tokens(chunker.settings, chunker.tokenizer, whole);
    ASSERT_GT(total, 100u);
    // An overlap budget of 100 is what the chunker uses here, so these ranges must equal the
    // chunks' own.
    const PartPlan plan = plan_symbol_parts(60, total, 100, 100);
    const auto ranges = offered_parts(plan, 60, {});
    ASSERT_EQ(chunks.size(), ranges.size());  // every line is covered, so no top-level chunk
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const EmbedChunk& part = chunks[i];
        EXPECT_EQ(part.kind, EmbedChunkKind::FunctionPart);
        EXPECT_EQ(part.source.symbol, "big_part" + std::to_string(i + 1));
        EXPECT_EQ(part.source.lines.first, ranges[i].first + 1);
        EXPECT_EQ(part.source.lines.second, ranges[i].second);
        EXPECT_EQ(part.source.parent, "big");
        EXPECT_FALSE(part.source.fqn.has_value());
        // Parts drop calls, tags and the qualified name, and they point back to the whole symbol
        // through parent, parent_id and parent_signature.
        EXPECT_TRUE(part.context.calls.empty());
        EXPECT_TRUE(part.context.tags.empty());
        ASSERT_TRUE(part.part.has_value());
        EXPECT_EQ(part.part->part, i + 1);
        EXPECT_EQ(part.part->of, chunks.size());
        // parent_id hashes the whole symbol's text, so every part shares the same value.
        EXPECT_EQ(part.part->parent_id, hash_chunk_content(whole).id);
        EXPECT_EQ(part.part->parent_signature, "def big():");
    }
    // max_tokens 0 never splits, and a small whole symbol ignores min_tokens.
    EXPECT_EQ(chunk_source_text(chunker_with(0, 0, 0), kInput, text, {big}).size(), 1u);
    // 999 is far above what "def f(): pass" costs, yet the whole symbol still yields its chunk.
    const auto small = chunk_source_text(chunker_with(1000, 999, 0), kInput, "def f(): pass\n", {symbol("f", 1, 1)});
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].source.symbol, "f");
}

// Parts carry the first line of their symbol's name: an import statement's
// name is its whole text, which every part would otherwise repeat.
TEST(EmbeddingFileChunker, PartsOfAStatementSpanningLinesCarryItsFirstLine) {
    const std::string text = numbered_lines(60);
    const std::pair<const char*, const char*> names[] = {
        {"import (\n\t\"a\"\n\t\"b\"\n)", "import ("},
        {"from m import (\r\n    a,\r\n)", "from m import ("},
        {"big", "big"},
    };
    // Each name spans several lines (the second one with CRLF breaks), so only its first line is
    // used for the part names and the parent.
    for (const auto& [name, carried] : names) {
        const auto chunks =
            chunk_source_text(chunker_with(100, 1, 0), kInput, text, {symbol(name, 1, 60, SymbolKind::Import)});
        ASSERT_GT(chunks.size(), 1u) << name;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].source.symbol, carried + std::string("_part") + std::to_string(i + 1));
            EXPECT_EQ(chunks[i].source.parent, carried);
        }
    }
}

TEST(EmbeddingFileChunker, PartsBelowMinTokensAreDroppedAndNotCounted) {
    // Sixty long lines, then forty short ones: the short tail parts fall below min_tokens.
    std::string text = numbered_lines(60);
    for (int i = 0; i < 40; ++i) text += "x\n";
    // min_tokens 30 with no overlap: parts taken from the long lines pass, while the short "x"
    // lines at the end form parts under 30 tokens.
    EmbedChunker chunker = chunker_with(100, 30, 0);
    chunker.settings.overlap_tokens = 0;
    const auto chunks = chunk_source_text(chunker, kInput, text, {symbol("f", 1, 100)});
    ASSERT_FALSE(chunks.empty());
    EXPECT_LT(chunks.back().source.lines.second, 100u);  // the tail lines are in no chunk
    // Numbering counts kept parts only, so a dropped part leaves no gap and "of" equals the number
    // returned.
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_GE(chunks[i].tokens, 30u);
        EXPECT_EQ(chunks[i].part->part, i + 1);
        EXPECT_EQ(chunks[i].part->of, chunks.size());
    }
}

TEST(EmbeddingFileChunker, SymbolsOrderCoverageImportsAndOddLines) {
    const std::string text = "import os\nimport sys\n\ndef b():\n    pass\n";
    std::vector<Symbol> symbols = {symbol("b", 4, 5), symbol("import sys", 2, 2, SymbolKind::Import),
                                   symbol("import os", 1, 1, SymbolKind::Import), symbol("a", 4, 5)};
    EmbedChunker chunker = chunker_with(1000, 0, 0);
    auto chunks = chunk_source_text(chunker, kInput, text, symbols);
    std::vector<std::string> names;
    for (const auto& c : chunks) names.push_back(c.source.symbol);
    EXPECT_EQ(names, (std::vector<std::string>{"import os", "import sys", "a", "b"}));  // all lines covered
    EXPECT_EQ(chunks[0].kind, EmbedChunkKind::Imports);

    chunker.settings.include_imports = false;
    chunks = chunk_source_text(chunker, kInput, "import os\nimport sys\n", {symbol("import os", 1, 1, SymbolKind::Import),
                                                       symbol("import sys", 2, 2, SymbolKind::Import)});
    EXPECT_TRUE(chunks.empty());  // skipped imports still cover their lines

    EXPECT_TRUE(chunk_source_text(chunker, kInput, text, {}).empty());  // no symbol, no top-level chunk

    // A symbol reported beyond the end of the text yields nothing and breaks nothing.
    chunks = chunk_source_text(chunker_with(1000, 0, 2), kInput, "x = 1\ny = 2\n", {symbol("ghost", 40, 50)});
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].kind, EmbedChunkKind::TopLevel);
    EXPECT_EQ(chunks[0].content, "x = 1\ny = 2");
}

TEST(EmbeddingFileChunker, NamesAndTestMarks) {
    const std::pair<const char*, const char*> modules[] = {
        {"src/util/io.py", "src::util::io"}, {"a.min.js", "a.min"}, {"lib.PY", "lib.PY"},
        {"Makefile", "Makefile"},            {"x/y.tsx", "x::y"},   {"a\\b.rs", "a::b"},
    };
    for (const auto& [file, module] : modules) EXPECT_EQ(module_path_of(file), module);
    Symbol method = symbol("run", 1, 1, SymbolKind::Method);
    method.parent = "Server";
    EXPECT_EQ(qualified_name("app/srv.go", method), "app::srv::Server::run");

    // is_test_path matches regardless of case and inside longer words, so LATEST counts and so
    // does inspect.py.
    EXPECT_TRUE(is_test_path("/home/u/LATEST/src/a.py"));
    EXPECT_TRUE(is_test_path("/r/inspect.py"));
    EXPECT_FALSE(is_test_path("/r/src/a.py"));
    // A test name needs "test" as a piece between underscores or at either end, in any case;
    // attest has no such piece.
    EXPECT_TRUE(is_test_symbol_name("Test_Login"));
    EXPECT_TRUE(is_test_symbol_name("login_test"));
    EXPECT_TRUE(is_test_symbol_name("a_test_b"));
    EXPECT_FALSE(is_test_symbol_name("attest"));

    const std::string text = numbered_lines(40);
    FileChunkInput test_file{"t.py", "Python", true};
    const auto whole = chunk_source_text(chunker_with(1000, 0, 0), test_file, text, {symbol("f", 1, 2)});
    EXPECT_TRUE(whole[0].source.is_test);
    // Parts of test_f in a test file do not carry the test mark, unlike the whole chunk above.
    const auto parts = chunk_source_text(chunker_with(50, 0, 0), test_file, text, {symbol("test_f", 1, 40)});
    ASSERT_GT(parts.size(), 1u);
    EXPECT_FALSE(parts[0].source.is_test);
}

class EmbeddingFileLimits : public ::testing::Test {
protected:
    // Chunks a file in the temp directory, passing that directory as the repository root.
    EmbedResult<std::vector<EmbedChunk>> chunk(const std::string& name) {
        return chunk_file_for_embedding(chunker_, (dir_.path() / name).string(), dir_.str());
    }
    // Reduces a result to "ok" or to its error message, so it can be compared directly.
    std::string message_of(const std::string& name) {
        auto r = chunk(name);
        return r ? "ok" : r.error().message();
    }

    test_support::TempDir dir_;
    // 1000 tokens, no minimum and one context line.
    EmbedChunker chunker_ = chunker_with(1000, 0, 1);
};

TEST_F(EmbeddingFileLimits, SizeAndLineLengthAtTheirBoundaries) {
    chunker_.limits.max_file_size = 64;
    const std::string body = "def f():\n    return 1\n";
    // fits.py is exactly 64 bytes and over.py is 65, so the limit is inclusive.
    dir_.write("fits.py", body + std::string(64 - body.size(), '#'));
    dir_.write("over.py", body + std::string(65 - body.size(), '#'));
    dir_.write("both.py", std::string(70, 'x'));  // too large and one over-long line: size is checked first
    chunker_.limits.max_line_length = 10;
    EXPECT_TRUE(message_of("both.py").starts_with("File too large: "));
    chunker_.limits.max_line_length = 10000;
    EXPECT_EQ(message_of("fits.py"), "ok");
    EXPECT_EQ(message_of("over.py"), "File too large: " + dir_.str() + "/over.py (65 bytes, max: 64)\n\nFix: Exclude "
                                     "large files with -e/--exclude pattern, or increase --max-file-size");

    chunker_.limits.max_file_size = 10485760;
    // 5 + 9994 + 1 bytes make the line exactly 10000 long before the \r\n, and the \r is not
    // counted.
    dir_.write("line_ok.py", body + "x = '" + std::string(9994, 'a') + "'\r\n");  // 10000 bytes before "\r\n"
    dir_.write("line_long.py", body + "x = '" + std::string(9995, 'a') + "'\n");
    std::string wide = "s = '";
    // The reported length is in bytes: 5 + 10200 + 1 = 10206, not the 3406 characters.
    for (int i = 0; i < 3400; ++i) wide += "\xE2\x82\xAC";  // 10200 bytes, 3400 characters
    dir_.write("line_wide.py", body + wide + "'\n");
    EXPECT_EQ(message_of("line_ok.py"), "ok");
    EXPECT_TRUE(message_of("line_long.py").starts_with("Line too long in file: " + dir_.str() +
                                                        "/line_long.py (10001 chars, max: 10000)"));
    EXPECT_TRUE(message_of("line_wide.py").find("(10206 chars, max: 10000)") != std::string::npos);
}

// A Go import block of 20,000 paths (450 KB) is cut into some 160 parts;
// what they carry grows with the block, not with the block once per part.
TEST_F(EmbeddingFileLimits, AGoImportBlockCostsInProportionToItsSize) {
    // 20000 import lines inside one "import (" block make a single multi-line Import symbol.
    std::string text = "package main\n\nimport (\n";
    for (int i = 0; i < 20000; ++i) text += "\t\"example.com/pkg" + std::to_string(i) + "\"\n";
    text += ")\n\nfunc main() {}\n";
    dir_.write("main.go", text);
    const auto chunks = chunk("main.go");
    ASSERT_TRUE(chunks) << chunks.error().message();
    std::size_t parts = 0;
    std::size_t carried = 0;
    for (const EmbedChunk& c : chunks.value()) {
        // Adds each chunk's content to its symbol and parent names; naming parts after the block's
        // first line keeps the total under twice the file size.
        carried += c.content.size() + c.source.symbol.size() + c.source.parent.value_or("").size();
        if (c.kind != EmbedChunkKind::FunctionPart) continue;
        ++parts;
        // Parts are numbered from 1 in order of appearance.
        EXPECT_EQ(c.source.symbol, "import (_part" + std::to_string(parts));
    }
    EXPECT_GT(parts, 100u);
    EXPECT_LT(carried, 2 * text.size());
}

TEST_F(EmbeddingFileLimits, UnreadableTextAndLinksOutOfTheRoot) {
    dir_.write("bad.py", "def f():\n    return '\xFF'\n");
    // A byte that is not UTF-8 surfaces as an I/O error that names the file.
    EXPECT_TRUE(message_of("bad.py").starts_with("I/O error: " + dir_.str() + "/bad.py\n  "));

    // The link target is outside and too large: the link is refused before
    // the target is opened, so the error is the traversal, not the size.
    test_support::TempDir outside;
    chunker_.limits.max_file_size = 8;
    const auto target = outside.write("secret.py", "def f():\n    return 1\n");
    std::filesystem::create_symlink(target, dir_.path() / "link.py");
    EXPECT_EQ(message_of("link.py"), "Path traversal detected\n  Path: " + target.string() + "\n  Repo root: " +
                                         dir_.str() + "\n\nFix: Remove symlinks pointing outside repository, or use "
                                         "--no-follow-symlinks");
    // A missing file also gives an I/O error, with the system's message after the path.
    EXPECT_TRUE(message_of("missing.py").starts_with("I/O error: " + dir_.str() + "/missing.py\n  No such file"));
}

// A method's chunk is the method itself, named within its class; a decorated
// method too. The class keeps its own chunk; no method is repeated as a function.
TEST_F(EmbeddingFileLimits, PythonMethodsAreChunkedAsMembersOfTheirClass) {
    dir_.write("alpha.py",
               "class Alpha:\n"
               "    def render(self):\n"
               "        return draw(self)\n"
               "\n"
               "    @property\n"
               "    def size(self):\n"
               "        return 1\n");
    // Without the top-level chunk, only the class and its two methods remain.
    chunker_.settings.include_top_level = false;
    auto chunks = chunk("alpha.py");
    ASSERT_TRUE(chunks.ok());
    // A defaulted <=> also provides ==, which lets a whole vector of Seen be compared in one
    // expectation.
    struct Seen {
        std::string symbol;
        EmbedChunkKind kind;
        std::optional<std::string> fqn;
        std::optional<std::string> parent;
        std::pair<std::uint32_t, std::uint32_t> lines;
        auto operator<=>(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const EmbedChunk& c : chunks.value()) {
        seen.push_back({c.source.symbol, c.kind, c.source.fqn, c.source.parent, c.source.lines});
    }
    // Lines take one line of context on each side.
    EXPECT_EQ(seen, (std::vector<Seen>{
                        {"Alpha", EmbedChunkKind::Class, "alpha::Alpha", std::nullopt, {1, 7}},
                        {"render", EmbedChunkKind::Method, "alpha::Alpha::render", "Alpha", {1, 4}},
                        {"size", EmbedChunkKind::Method, "alpha::Alpha::size", "Alpha", {5, 7}},
                    }));
    ASSERT_EQ(chunks.value().size(), 3u);
    // render's calls list holds draw and nothing else.
    EXPECT_EQ(chunks.value()[1].context.calls, std::vector<std::string>{"draw"});
}

TEST_F(EmbeddingFileLimits, SecretsAreMaskedInTheChunks) {
    // A key-shaped value that the scanner detects; once masked, the chunk must not contain it.
    const std::string key = "AKIA" + std::string("ABCDEFGHIJ234567");
    dir_.write("keys.py", "def f():\n    key = \"" + key + "\"\n    return key\n");
    chunker_.security_scanner = security::new_security_scanner();
    auto masked = chunk("keys.py");
    ASSERT_TRUE(masked.ok());
    ASSERT_FALSE(masked.value().empty());
    EXPECT_EQ(masked.value()[0].content.find(key), std::string::npos);
    // source.file is given relative to the repository root.
    EXPECT_EQ(masked.value()[0].source.file, "keys.py");

    // Without a scanner the key appears unchanged.
    chunker_.security_scanner.reset();
    auto plain = chunk("keys.py");
    ASSERT_TRUE(plain.ok());
    EXPECT_NE(plain.value()[0].content.find(key), std::string::npos);
}

}  // namespace
}  // namespace tarvelline::embedding
