/*
 * Runs the scanner's parallel symbol pass over files written to a temporary directory and checks
 * what it writes back into each model::RepoFile. It then checks the per-thread parser holders that
 * parse_with_thread_parser picks by ThreadParser. record builds a record with only path, name and
 * language set. Every symbol list is seeded with sentinel, so a list the pass left alone can be
 * told from one it cleared or refilled. language_setups_completed is read before and after parsing
 * to show whether a holder set up a parser again. The last test maps a path and a text straight to
 * symbols.
 */
#include <gtest/gtest.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "parser/extraction.hpp"
#include "parser/symbol_parser.hpp"
#include "parser/thread_parser.hpp"
#include "scanner/symbol_pass.hpp"
#include "temp_dir.hpp"

namespace tarvelline::parser {
namespace {

namespace fs = std::filesystem;
using tarvelline::scanner::extract_symbols_parallel;
using tarvelline::test_support::TempDir;

// relative_path is only the file name. Size and importance keep their defaults, and the first test
// checks they survive the pass.
model::RepoFile record(const fs::path& path, std::optional<std::string> language) {
    model::RepoFile file;
    file.path = path;
    file.relative_path = path.filename().string();
    file.language = std::move(language);
    return file;
}

// A symbol none of the fixtures can produce, so finding it afterwards shows the record's symbols
// were not touched.
model::Symbol sentinel() {
    model::Symbol s;
    s.name = "kept";
    return s;
}

std::vector<std::string> names(const std::vector<model::Symbol>& symbols) {
    std::vector<std::string> out;
    for (const auto& s : symbols) out.push_back(s.name);
    return out;
}

TEST(ParserExtraction, PassFillsContentAndSymbols) {
    TempDir dir;
    std::vector<model::RepoFile> files = {
        record(dir.write("a.py", "def f():\n    pass\n"), "python"),
        record(dir.write("bad.py", "def g():\n    x = '\xff'\n"), "python"),
        record(dir.write("empty.py", ""), "python"),
        record(dir.write("bom.py", "\xef\xbb\xbf" "def h():\n    pass\n"), "python"),
        record(dir.write("notes.md", "# Title\n"), "markdown"),
        record(dir.write("App.tsx", "function t() {}\n"), "tsx"),
        record(dir.write("x.fs", "let x = 1\n"), "fsharp"),
        record(dir.write("LICENSE", "MIT\n"), std::nullopt),
        record(dir.path() / "gone.py", "python"),
        record(dir.path(), "python"),  // a directory, not a file
    };
    for (auto& f : files) f.symbols = {sentinel()};
    // A copy for the field-by-field comparison at the end of the test.
    const auto before = files;

    extract_symbols_parallel(files);

    EXPECT_EQ(files[0].content, "def f():\n    pass\n");
    EXPECT_EQ(names(files[0].symbols), std::vector<std::string>{"f"});
    // Not UTF-8, missing, or not a regular file: the record is left exactly as it was.
    for (std::size_t i : {1u, 8u, 9u}) {
        EXPECT_FALSE(files[i].content.has_value()) << i;
        EXPECT_EQ(names(files[i].symbols), std::vector<std::string>{"kept"}) << i;
    }
    // An empty file gives empty content rather than none, and its sentinel is replaced by an empty
    // symbol list.
    EXPECT_EQ(files[2].content, "");
    EXPECT_TRUE(files[2].symbols.empty());
    // The byte-order mark stays the first character of the content.
    EXPECT_EQ(files[3].content->substr(0, 3), "\xef\xbb\xbf");
    // The mark does not keep the parser from finding h.
    EXPECT_EQ(names(files[3].symbols), std::vector<std::string>{"h"});
    // Refused or missing language names and F#: content stored, symbols untouched.
    for (std::size_t i : {4u, 5u, 6u, 7u}) {
        EXPECT_TRUE(files[i].content.has_value()) << i;
        EXPECT_EQ(names(files[i].symbols), std::vector<std::string>{"kept"}) << i;
    }
    // Nothing but content and symbols changes.
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].path, before[i].path);
        EXPECT_EQ(files[i].language, before[i].language);
        EXPECT_EQ(files[i].size_bytes, before[i].size_bytes);
        EXPECT_EQ(files[i].importance, before[i].importance);
    }
}

TEST(ParserExtraction, ManyFilesInParallel) {
    TempDir dir;
    std::vector<model::RepoFile> files;
    // 400 files, 100 for each of four languages by i % 4. Each defines one function named after
    // its index, so symbols written into the wrong record would show up.
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
            case 0: files.push_back(record(dir.write(n + ".py", "def f" + n + "():\n    pass\n"), "python")); break;
            case 1: files.push_back(record(dir.write(n + ".rs", "fn f" + n + "() {}\n"), "rust")); break;
            case 2: files.push_back(record(dir.write(n + ".go", "package p\nfunc f" + n + "() {}\n"), "go")); break;
            default: files.push_back(record(dir.write(n + ".rb", "def f" + n + "\nend\n"), "ruby")); break;
        }
    }
    extract_symbols_parallel(files);
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(files[i].content.has_value()) << i;
        EXPECT_EQ(names(files[i].symbols), std::vector<std::string>{"f" + std::to_string(i)}) << i;
    }
}

TEST(ParserExtraction, SecondPassReusesTheThreadsParsers) {
    TempDir dir;
    std::vector<model::RepoFile> files = {
        record(dir.write("a.py", "def a():\n    pass\n"), "python"),
        record(dir.write("b.lua", "function b() end\n"), "lua"),
    };
    // A one-thread arena keeps both passes on this thread, so its holder is the one reused.
    tbb::task_arena arena(1);
    arena.execute([&] {
        auto first = files;
        extract_symbols_parallel(first);
        // The count after the first pass. The second pass on the same thread must not set up the
        // Python or Lua parsers again.
        const auto after_first = language_setups_completed();
        auto second = files;
        extract_symbols_parallel(second);
        EXPECT_EQ(language_setups_completed(), after_first);
        EXPECT_EQ(names(second[1].symbols), std::vector<std::string>{"b"});
    });
}

TEST(ParserExtraction, HoldersAreIndependent) {
    // The setup count is read as a difference from here, since other tests have already raised it.
    const auto before = language_setups_completed();
    // Each holder sets up its own parser for the language the first time it sees it.
    for (ThreadParser which : {ThreadParser::Pass, ThreadParser::Local, ThreadParser::Index}) {
        // A fresh thread for each holder. Parsing Ruby twice on one holder must add a single
        // setup, so the three holders add three in all.
        std::thread([&] {
            auto result = parse_with_thread_parser(which, "proc x {}\n", Language::Ruby);
            ASSERT_TRUE(result.ok());
            parse_with_thread_parser(which, "def y\nend\n", Language::Ruby);
        }).join();
    }
    EXPECT_EQ(language_setups_completed() - before, 3u);
    // On one thread, Pass and Index each set up Scala once, and the repeat on Index adds nothing,
    // so the count rises by two.
    std::thread([&] {
        const auto start = language_setups_completed();
        parse_with_thread_parser(ThreadParser::Pass, "", Language::Scala);
        parse_with_thread_parser(ThreadParser::Index, "", Language::Scala);
        parse_with_thread_parser(ThreadParser::Index, "", Language::Scala);
        EXPECT_EQ(language_setups_completed() - start, 2u);
    }).join();
}

TEST(ParserExtraction, FileSymbolsFromThePath) {
    // The extension decides the language whatever its case, so .TSX gives both TypeScript symbols.
    EXPECT_EQ(names(parse_file_symbols("src/App.TSX", "interface I {}\nenum E { A }\n")),
              (std::vector<std::string>{"I", "E"}));
    EXPECT_EQ(names(parse_file_symbols("/abs/dir/tool.py", "import sys\n")), std::vector<std::string>{"import sys"});
    // Only the last extension counts: a.b.rs is read as Rust.
    EXPECT_EQ(names(parse_file_symbols("a.b.rs", "fn z() {}\n")), std::vector<std::string>{"z"});
    // No extension, a trailing dot, no file name, F#, an unknown extension, an empty path and a
    // non-UTF-8 extension all give nothing, even for text that Python or JavaScript would parse.
    for (const char* path : {"Makefile", ".bashrc", "notes.", "dir/..", "/", "src/", "x.fs", "a.unknown", "",
                             "bad.\xff"}) {
        EXPECT_TRUE(parse_file_symbols(path, "def f():\n    pass\nfunction g() {}\n").empty()) << path;
    }
}

}  // namespace
}  // namespace tarvelline::parser
