// Symbol and Dependency strategies, the symbol summaries, the priority order
// and the argument checks.
#include <gtest/gtest.h>

#include <limits>

#include <tbb/global_control.h>

#include "chunking/chunk_arguments.hpp"
#include "chunking/chunk_repository.hpp"
#include "chunking/chunk_road.hpp"
#include "chunking/dependency_strategy.hpp"
#include "chunking/priority_order.hpp"
#include "chunking/symbol_strategy.hpp"
#include "chunking/symbol_summary.hpp"
#include "chunking_support.hpp"
#include "tokenizer/core.hpp"

namespace {

using namespace chunking_test;
using chunking::ChunkStrategy;
using tarvelline::model::TokenModel;

// Recounts a text with the tokenizer for Claude, the model the snippet and summary calls below are
// given, so stored counts can be checked against a fresh count.
std::uint32_t claude_tokens(std::string_view text) {
    return tarvelline::tokenizer::count_tokens_for_model({true, true}, text, TokenModel::Claude);
}

// Ten newline-terminated lines where line n holds "ln", so each snippet's line range can be read
// off its text.
const char* const kTenLines = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n";

// Each non-import symbol gives one snippet, in symbol order, spanning two lines above and below
// it, clamped to the file. head 1-3 becomes 1-5, tail 9-10 becomes 7-10 and mid 5 becomes 3-7. The
// header names the kind (TypeAlias shows as "type") and the widened range, and lines join with
// "\n" with no trailing one.
TEST(SymbolSnippets, HeaderAndTwoLinesOfContextWithinTheFile) {
    RepoFile f = file("src/m.py", 0, kTenLines);
    f.symbols = {symbol("head", SymbolKind::Function, 1, 3), symbol("tail", SymbolKind::TypeAlias, 9, 10),
                 symbol("imp", SymbolKind::Import, 4, 4), symbol("mid", SymbolKind::Method, 5, 5)};
    const auto snippets = chunking::file_symbol_snippets(f, TokenModel::Claude);
    ASSERT_EQ(snippets.size(), 3u);  // the import gives none
    EXPECT_EQ(snippets[0].content, "// function: head (lines 1-5)\nl1\nl2\nl3\nl4\nl5");
    EXPECT_EQ(snippets[1].content, "// type: tail (lines 7-10)\nl7\nl8\nl9\nl10");
    EXPECT_EQ(snippets[2].content, "// method: mid (lines 3-7)\nl3\nl4\nl5\nl6\nl7");
    EXPECT_EQ(snippets[0].file, "src/m.py");
    EXPECT_EQ(snippets[0].start_line, 1u);
    EXPECT_EQ(snippets[0].tokens, claude_tokens(snippets[0].content));
    EXPECT_EQ(snippets[0].score, 0.5f * 0.7f + 0.5f * 0.3f);
}

TEST(SymbolSnippets, LinesOutsideTheFileFallBackToTheSignature) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    RepoFile f = file("a.rs", 0, "one\r\ntwo\r\nthree");
    f.symbols = {symbol("zero", SymbolKind::Struct, 0, 1, "\u00a0 struct Zero \n"),
                 symbol("beyond", SymbolKind::Function, 4, 5, "fn beyond()"),
                 symbol("bare", SymbolKind::Function, 0, 0),
                 symbol("reversed", SymbolKind::Function, 3, 2),
                 symbol("huge", SymbolKind::Class, 2, kMax)};
    const auto snippets = chunking::file_symbol_snippets(f, TokenModel::Claude);
    ASSERT_EQ(snippets.size(), 3u);
    EXPECT_EQ(snippets[0].content, "// struct: zero\nstruct Zero");
    EXPECT_EQ(snippets[1].content, "// function: beyond\nfn beyond()");
    EXPECT_EQ(snippets[2].content, "// class: huge (lines 1-3)\none\ntwo\nthree");  // "\r" dropped, end saturates
}

// With no text or an empty one no snippet is made, even though the symbol has a signature; the
// signature fallback applies only to files that have text.
TEST(SymbolSnippets, NoTextOrNoLineGivesNone) {
    for (std::optional<std::string> text : {std::optional<std::string>(), std::optional<std::string>("")}) {
        RepoFile f = file("a.py", 0, text);
        f.symbols = {symbol("s", SymbolKind::Function, 0, 0, "def s()")};
        EXPECT_TRUE(chunking::file_symbol_snippets(f, TokenModel::Claude).empty());
    }
}

// Pointers into s; s must stay unchanged while they are used.
std::vector<const chunking::SymbolSnippet*> refs(const std::vector<chunking::SymbolSnippet>& s) {
    std::vector<const chunking::SymbolSnippet*> out;
    for (const auto& x : s) out.push_back(&x);
    return out;
}

// Only file, name, start line and content are set. The summary recounts its joined text, as the
// test below checks, so tokens and score can stay at their defaults.
chunking::SymbolSnippet snippet(std::string_view file, std::string_view name, std::uint32_t line, std::string text) {
    chunking::SymbolSnippet s;
    s.file = file;
    s.name = name;
    s.start_line = line;
    s.content = std::move(text);
    return s;
}

// The focus lists the first three names in the order given, unsorted and with duplicates kept (e
// twice). One snippet uses "Symbol:", and the rest are counted as "+N more", so five snippets give
// "+2 more".
TEST(SymbolSummary, FocusNamesTheFirstThreeInGroupOrder) {
    const std::vector<chunking::SymbolSnippet> five = {snippet("b", "e", 1, "E"), snippet("a", "d", 1, "D"),
                                                       snippet("a", "e", 1, "E2"), snippet("a", "c", 1, "C"),
                                                       snippet("a", "b", 1, "B")};
    const auto all = refs(five);
    const std::span<const chunking::SymbolSnippet* const> span(all);
    EXPECT_EQ(chunking::symbol_chunk_focus(span.first(1)), "Symbol: e");
    EXPECT_EQ(chunking::symbol_chunk_focus(span.first(2)), "Symbols: e, d");
    EXPECT_EQ(chunking::symbol_chunk_focus(span.first(3)), "Symbols: e, d, e");
    EXPECT_EQ(chunking::symbol_chunk_focus(span.first(4)), "Symbols: e, d, e +1 more");
    EXPECT_EQ(chunking::symbol_chunk_focus(span), "Symbols: e, d, e +2 more");
}

TEST(SymbolSummary, OneFilePerPathInByteOrderSnippetsByLineThenName) {
    const std::vector<chunking::SymbolSnippet> group = {
        snippet("b.py", "late", 9, "B9"), snippet("a.py", "zed", 5, "A5z"),  snippet("B.py", "x", 1, "U1"),
        snippet("a.py", "abc", 5, "A5a"), snippet("a.py", "first", 2, "A2"), snippet("a.py", "abc", 5, "A5a-again"),
        snippet("b.py", "early", 1, "B1")};
    const auto all = refs(group);
    const chunking::Chunk c = chunking::summarize_chunk_symbols(TokenModel::Claude, 7, all);
    EXPECT_EQ(c.index, 7u);
    EXPECT_EQ(c.total, 0u);
    EXPECT_EQ(c.focus, "Symbols: late, zed, x +4 more");
    ASSERT_EQ(c.files.size(), 3u);
    EXPECT_EQ(c.files[0].path, "B.py");
    EXPECT_EQ(c.files[0].content.view(), "U1");
    EXPECT_EQ(c.files[1].path, "a.py");
    EXPECT_EQ(c.files[1].content.view(), "A2\n\nA5a\n\nA5a-again\n\nA5z");
    EXPECT_EQ(c.files[2].content.view(), "B1\n\nB9");
    std::uint32_t sum = 0;
    for (const auto& f : c.files) {
        EXPECT_EQ(f.tokens, claude_tokens(f.content.view()));
        sum += f.tokens;
    }
    EXPECT_EQ(c.tokens, sum);
}

// n lines "x = <i>" with one function per line.
RepoFile source_file(const std::string& rel, std::vector<std::pair<std::string, std::uint32_t>> functions,
                     std::uint32_t lines) {
    // Line i reads "value_i = i" and each function symbol covers just its own line. The file's own
    // counts are 0 because snippets are recounted from their text.
    std::string text;
    for (std::uint32_t i = 1; i <= lines; ++i) text += "value_" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    RepoFile f = file(rel, 0, text);
    for (auto& [name, line] : functions) f.symbols.push_back(symbol(name, SymbolKind::Function, line, line));
    return f;
}

// The 100000 budget fits all three snippets, so the single chunk's focus shows the sort order
// alone: b.py comes first in the input, yet a.py's snippet leads.
TEST(ChunkSymbol, SmallestSnippetsFirstThenPathThenBuildOrder) {
    std::vector<RepoFile> files = {source_file("b.py", {{"wide", 5}, {"b1", 1}}, 9),
                                   source_file("a.py", {{"a1", 1}}, 1)};
    const auto chunks = chunking::chunk_repository(config(ChunkStrategy::Symbol, 100000), files);
    ASSERT_EQ(chunks.size(), 1u);
    // a1 (one line of text) is smaller than b1 (three lines), b1 smaller than wide (five).
    EXPECT_EQ(chunks[0].focus, "Symbols: a1, b1, wide");
    EXPECT_EQ(chunks[0].total, 1u);
}

TEST(ChunkSymbol, PacksUnderTheBudgetAndSkipsFilesWithoutSnippets) {
    std::vector<RepoFile> files = {source_file("a.py", {{"f1", 1}, {"f2", 20}, {"f3", 40}}, 60),
                                   file("notes.txt", 5, "plain\n"), file("bad.py", 5, std::nullopt)};
    files[0].symbols.push_back(symbol("import os", SymbolKind::Import, 1, 1));
    const auto snippets = chunking::file_symbol_snippets(files[0], TokenModel::Claude);
    ASSERT_EQ(snippets.size(), 3u);
    const std::uint32_t budget = snippets[0].tokens + snippets[1].tokens;
    const auto chunks = chunking::chunk_repository(config(ChunkStrategy::Symbol, budget), files);
    ASSERT_EQ(chunks.size(), 2u);
    for (const auto& c : chunks) {
        ASSERT_EQ(c.files.size(), 1u);
        EXPECT_EQ(c.files[0].path, "a.py");
    }
    // The smallest snippet (f1, at the top of the file) leads; the third no longer fits.
    EXPECT_TRUE(chunks[0].focus.starts_with("Symbols: f1, ")) << chunks[0].focus;
    EXPECT_TRUE(chunks[1].focus.starts_with("Symbol: ")) << chunks[1].focus;
}

// b/x.txt has no symbols, and a/y.py has only an import and a line-0 symbol without signature, so
// no snippet exists and Symbol returns Semantic's result. a/y.py sorts first; 50 + 60 = 110 passes
// 100 and closes the chunk. a/y.py (50, below the overlap of 70) is then carried, so the second
// chunk sums 110, over the budget.
TEST(ChunkSymbol, NothingToSnipFallsBackToSemantic) {
    std::vector<RepoFile> files = {file("b/x.txt", 60, "text\n"), file("a/y.py", 50, "# nothing\n")};
    files[1].symbols = {symbol("import os", SymbolKind::Import, 1, 1), symbol("ghost", SymbolKind::Function, 0, 0)};
    EXPECT_EQ(shapes(chunking::chunk_repository(config(ChunkStrategy::Symbol, 100, 70), files)),
              shapes(chunking::chunk_repository(config(ChunkStrategy::Semantic, 100, 70), files)));
    EXPECT_EQ(shapes(chunking::chunk_repository(config(ChunkStrategy::Symbol, 100, 70), files)),
              (std::vector<Shape>{{{"a/y.py"}, 50}, {{"a/y.py", "b/x.txt"}, 110}}));
}

// Takes prefix by value, appends the decimal n and returns the new string.
std::string numbered(std::string prefix, int n) { return prefix.append(std::to_string(n)); }

// Symbol's output must not depend on scheduling. 200 files in 13 directories are chunked with
// parallelism capped at 1 and at 8, and each chunk is compared by focus, token sum and full text.
TEST(ChunkSymbol, SameResultOnOneThreadAndOnMany) {
    std::vector<RepoFile> files;
    for (int i = 0; i < 200; ++i) {
        std::vector<std::pair<std::string, std::uint32_t>> fns;
        // The step is 1 to 7 lines, varying with i and l, so files differ in how many functions
        // they hold and how far apart they are.
        for (std::uint32_t l = 1; l <= 30; l += 1 + (i + l) % 7) fns.push_back({numbered("f", static_cast<int>(l)), l});
        files.push_back(source_file(numbered("d", i % 13).append(numbered("/f", i)).append(".py"), fns, 30));
    }
    const auto run = [&](std::size_t threads) {
        // The cap lasts while limit lives, which covers the chunk_repository call in this lambda.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        std::vector<std::string> out;
        for (const auto& c : chunking::chunk_repository(config(ChunkStrategy::Symbol, 500), files)) {
            std::string text = c.focus + "|" + std::to_string(c.tokens);
            chunking::append_chunk_content(c, text);
            out.push_back(std::move(text));
        }
        return out;
    };
    const auto one = run(1);
    // More than 10 chunks make sure the 500 budget actually splits the work.
    EXPECT_GT(one.size(), 10u);
    EXPECT_EQ(one, run(8));
}

// Files with the given texts; imports are read from the texts.
std::vector<RepoFile> texts(std::vector<std::pair<std::string, std::string>> contents, std::uint32_t tokens = 10) {
    // Every file gets the same count, 10 by default.
    std::vector<RepoFile> files;
    for (auto& [path, content] : contents) files.push_back(file(path, tokens, content));
    return files;
}

// The 100000 budget keeps chunk boundaries out of the way, so the paths across all chunks, in
// order, give the dependency order.
std::vector<std::string> dependency_order(const std::vector<RepoFile>& files) {
    std::vector<std::string> order;
    for (const auto& c : chunking::chunk_repository(config(ChunkStrategy::Dependency, 100000), files)) {
        for (const auto& f : c.files) order.push_back(f.path);
    }
    return order;
}

TEST(ChunkDependency, ImportStatementsOrderFilesAfterWhatTheyImport) {
    // Each importer comes before what it imports in the list; the order puts
    // it after. Python relative and absolute imports, a Rust crate path (the
    // crate placed by its Cargo.toml), a Go package of the go.mod's module, a
    // Java class and a JavaScript relative path.
    const auto files = texts({
        {"pkg/app.py", "from .helpers import x\nfrom . import views\n"},
        {"pkg/views.py", "import pkg.helpers\n"},
        {"pkg/helpers.py", "X = 1\n"},
        {"pkg/__init__.py", ""},
        {"crate/src/net/tcp.rs", "use crate::{io::Read, util};\n"},
        {"crate/src/io/mod.rs", "pub use self::read::Read;\n"},
        {"crate/src/io/read.rs", "pub trait Read {}\n"},
        {"crate/src/util.rs", "\n"},
        {"crate/Cargo.toml", "[package]\n"},
        {"cmd/main.go", "package main\n\nimport (\n\t\"fmt\"\n\t\"example.com/m/lib\"\n)\n"},
        {"lib/lib.go", "package lib\n"},
        {"go.mod", "module example.com/m\n"},
        {"src/a/Main.java", "package a;\nimport b.Util;\n"},
        {"src/b/Util.java", "package b;\n"},
        {"web/main.js", "import u from './util'\n"},
        {"web/util.js", "export default 1\n"},
    });
    // The first nine files, helpers.py through util.js, import no listed file and keep input
    // order. Next come views.py, mod.rs, main.go, Main.java and main.js, each waiting on one of
    // those. app.py and tcp.rs come last, each also waiting on a file of that second group. An
    // import of an unlisted package such as fmt places nothing.
    EXPECT_EQ(dependency_order(files),
              (std::vector<std::string>{"pkg/helpers.py", "pkg/__init__.py", "crate/src/io/read.rs",
                                        "crate/src/util.rs", "crate/Cargo.toml", "lib/lib.go", "go.mod",
                                        "src/b/Util.java", "web/util.js", "pkg/views.py", "crate/src/io/mod.rs",
                                        "cmd/main.go", "src/a/Main.java", "web/main.js", "pkg/app.py",
                                        "crate/src/net/tcp.rs"}));
}

TEST(ChunkDependency, DependenciesFirstAndCyclesLast) {
    // A chain comes out reversed: c imports nothing and frees b, which frees a.
    EXPECT_EQ(dependency_order(texts({{"a.py", "import b\n"}, {"b.py", "import c\n"}, {"c.py", ""}})),
              (std::vector<std::string>{"c.py", "b.py", "a.py"}));
    // Neither file of the a-b cycle ever has all its imports placed, so both follow the free file
    // c in input order. d, which imports a, comes only after them.
    EXPECT_EQ(dependency_order(texts({{"a.py", "import b\n"}, {"b.py", "import a\n"}, {"c.py", ""}, {"d.py", "import a\n"}})),
              (std::vector<std::string>{"c.py", "a.py", "b.py", "d.py"}));
    // A file never imports itself, and one import named twice counts once.
    EXPECT_EQ(dependency_order(texts({{"a.py", "import a, b\nimport b\n"}, {"b.py", ""}})),
              (std::vector<std::string>{"b.py", "a.py"}));
    // Importers of one file join the queue in position order.
    EXPECT_EQ(dependency_order(texts({{"z.py", "import c\n"}, {"y.py", "import c\n"}, {"c.py", ""}})),
              (std::vector<std::string>{"c.py", "z.py", "y.py"}));
    // Statement text is no file name: "import c" never named "import c.py".
    EXPECT_EQ(dependency_order(texts({{"a.py", "import c\n"}, {"import c.py", ""}})),
              (std::vector<std::string>{"a.py", "import c.py"}));
}

// A chunk closes when the next file would pass the budget, unless that file imports one already in
// the open chunk and the chunk is still within budget. b joins a at 120, but c finds a + b already
// at 120 and starts a new chunk, which d then joins at 120.
TEST(ChunkDependency, AnImporterStaysWithWhatItImports) {
    // b imports a, which is in the open chunk: the chunk grows past the budget.
    const auto grows = texts({{"a.py", ""}, {"b.py", "import a\n"}}, 60);
    EXPECT_EQ(shapes(chunking::chunk_repository(config(ChunkStrategy::Dependency, 100), grows)),
              (std::vector<Shape>{{{"a.py", "b.py"}, 120}}));
    // A chunk already past its budget closes even for an importer: a chain of
    // imports (as on any real tree) gives chunks of about the budget, not one.
    const auto chain = texts({{"a.py", ""}, {"b.py", "import a\n"}, {"c.py", "import b\n"}, {"d.py", "import c\n"}}, 60);
    EXPECT_EQ(shapes(chunking::chunk_repository(config(ChunkStrategy::Dependency, 100), chain)),
              (std::vector<Shape>{{{"a.py", "b.py"}, 120}, {{"c.py", "d.py"}, 120}}));
    // c imports nothing of the chunk: it closes it.
    const auto closes = texts({{"a.py", ""}, {"c.py", ""}}, 60);
    EXPECT_EQ(shapes(chunking::chunk_repository(config(ChunkStrategy::Dependency, 100), closes)),
              (std::vector<Shape>{{{"a.py"}, 60}, {{"c.py"}, 60}}));
    // Without imports it packs like Fixed.
    const std::vector<RepoFile> plain = {file("a", 60), file("b", 50), file("c", 40), file("d", 200)};
    EXPECT_EQ(shapes(chunking::chunk_repository(config(ChunkStrategy::Dependency, 100), plain)),
              shapes(chunking::chunk_repository(config(ChunkStrategy::Fixed, 100), plain)));
}

// The cases show path parts matched anywhere in the path. "mylib/x" scores 0.8 while "library/x"
// gets the 0.5 that Makefile also gets. src/test_main.py keeps main's 1.0, config/tests.yaml the
// 0.6 of Cargo.toml, and latest.txt scores as low as spec/a.rb.
TEST(PathPriority, FirstMatchingRuleDecides) {
    const std::pair<const char*, double> cases[] = {
        {"src/main.rs", 1.0},    {"Lib/App.py", 1.0},        {"src/test_main.py", 1.0}, {"mylib/x", 0.8},
        {"src/util.rs", 0.8},    {"Cargo.toml", 0.6},        {"config/tests.yaml", 0.6}, {"latest.txt", 0.3},
        {"spec/a.rb", 0.3},      {"docs/guide.txt", 0.2},    {"README.md", 0.2},         {"Makefile", 0.5},
        {"library/x", 0.5},  // "lib/" is looked for as it stands
    };
    for (const auto& [path, score] : cases) EXPECT_EQ(chunking::path_priority_score(path), score) << path;
}

// Files carry only a path, no text and 0 tokens. total starts at 4 so the check for 5 after
// ordering shows it is rewritten.
chunking::Chunk chunk_of(std::vector<std::string> paths, std::uint64_t index) {
    chunking::Chunk c;
    c.index = index;
    c.total = 4;
    for (auto& p : paths) c.files.push_back({p, {}, 0});
    return c;
}

TEST(PriorityOrder, HighestMeanFirstTiesKeepTheirOrder) {
    std::vector<chunking::Chunk> chunks = {chunk_of({"README.md"}, 0), chunk_of({"x"}, 1), chunk_of({}, 2),
                                           chunk_of({"src/main.rs", "README.md"}, 3), chunk_of({"y"}, 4)};
    EXPECT_EQ(chunking::chunk_priority_scores(chunks), (std::vector<double>{0.2, 0.5, 0.0, 0.6, 0.5}));
    chunking::order_chunks_by_priority(chunks);
    std::vector<std::string> first_paths;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].index, i);
        EXPECT_EQ(chunks[i].total, 5u);
        first_paths.push_back(chunks[i].files.empty() ? "-" : chunks[i].files[0].path);
    }
    EXPECT_EQ(first_paths, (std::vector<std::string>{"src/main.rs", "x", "y", "README.md", "-"}));
}

// The budget is checked before the strategy name, so 0 or 99 reports the budget even with a bad
// name. 100 is the smallest budget accepted, and names match regardless of case. The result is a
// variant holding either the strategy or an error with its message.
TEST(ChunkArguments, BudgetFirstThenStrategy) {
    using chunking::ChunkArgumentError;
    const auto message = [](std::uint32_t budget, std::string_view name) {
        const auto r = chunking::check_chunk_arguments(budget, name);
        return std::holds_alternative<ChunkArgumentError>(r) ? std::get<ChunkArgumentError>(r).message : "";
    };
    EXPECT_EQ(message(0, "nope"),
              "max_tokens cannot be 0. Use a value >= 100 for meaningful chunks, or omit to use default (8000)");
    EXPECT_EQ(message(99, "nope"), "max_tokens 99 is too small. Minimum is 100 tokens for meaningful chunks.");
    EXPECT_EQ(message(100, "Modul"),
              "Invalid strategy: Modul. Use 'fixed', 'file', 'module', 'symbol', 'semantic', or 'dependency'");
    const std::pair<const char*, ChunkStrategy> names[] = {
        {"fixed", ChunkStrategy::Fixed},     {"FILE", ChunkStrategy::File},
        {"Module", ChunkStrategy::Module},   {"symbol", ChunkStrategy::Symbol},
        {"SeMaNtIc", ChunkStrategy::Semantic}, {"dependency", ChunkStrategy::Dependency}};
    for (const auto& [name, strategy] : names) {
        const auto r = chunking::check_chunk_arguments(100, name);
        ASSERT_TRUE(std::holds_alternative<ChunkStrategy>(r)) << name;
        EXPECT_EQ(std::get<ChunkStrategy>(r), strategy);
    }
}

// Each file adds a "// path" header line and its text, and files are joined by "\n\n" with nothing
// after the last. An unreadable file adds only its header. So "x = 1\n" plus the separator gives
// the three newlines before "// a/y.bin", and an empty chunk appends nothing.
TEST(ChunkContent, PathHeadersJoinedByBlankLines) {
    std::vector<RepoFile> files = {file("a/x.py", 1, "x = 1\n"), file("a/y.bin", 1, std::nullopt)};
    const auto chunks = chunking::chunk_repository(config(ChunkStrategy::Fixed, 100), files);
    std::string text;
    chunking::append_chunk_content(chunks[0], text);
    EXPECT_EQ(text, "// a/x.py\nx = 1\n\n\n// a/y.bin\n");
    std::string none;
    chunking::append_chunk_content(chunking::Chunk{}, none);
    EXPECT_EQ(none, "");
}

}  // namespace
