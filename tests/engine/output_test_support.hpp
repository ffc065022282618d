#pragma once
// A small packed repository and its map, shared by the formatter tests, and
// helpers to compare a document with a golden file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "repomap/records.hpp"
#include "model/repository.hpp"

namespace output_test {

using tarvelline::model::Symbol;
using tarvelline::model::SymbolKind;
using tarvelline::repomap::RepoMap;
using tarvelline::model::LanguageStats;
using tarvelline::model::RepoFile;
using tarvelline::model::Repository;
using tarvelline::model::TokenCounts;

// Distinct counts per family, so that a figure shows which field was read:
// o200k = base+1, cl100k = base+2, claude = base+3, gemini = base+4, llama = base+5, ...
inline TokenCounts counts(std::uint32_t base) {
    return TokenCounts{base + 1, base + 2, base + 3, base + 4, base + 5,
                       base + 6, base + 7, base + 8, base + 9, base + 10};
}

inline RepoFile file(std::string rel, std::optional<std::string> language, std::optional<std::string> content,
                     float importance, std::uint32_t token_base) {
    RepoFile f;
    f.path = "/work/demo/" + rel;
    f.relative_path = std::move(rel);
    f.language = std::move(language);
    f.size_bytes = content ? content->size() : 4096;
    f.token_count = counts(token_base);
    f.importance = importance;
    f.content = std::move(content);
    return f;
}

// Files in importance order, as the packing road hands them over: an entry
// point, a root manifest, a file whose content carries its own line numbers,
// and a file without content (it was not valid UTF-8).
inline Repository demo_repository() {
    Repository repo;
    repo.name = "demo";
    repo.path = "/work/demo";

    RepoFile main_rs = file("src/main.rs", "rust", "fn main() {\n    run(\"a<b\");\n}\n", 0.9f, 100);
    Symbol main_fn;
    main_fn.name = "main";
    main_fn.kind = SymbolKind::Function;
    main_fn.signature = "fn main()";
    main_fn.docstring = "Entry point.";
    main_fn.start_line = 1;
    main_fn.end_line = 3;
    main_fn.references = 0;
    main_fn.importance = 0.5f;
    main_fn.calls = {"run"};
    main_rs.symbols.push_back(main_fn);
    repo.files.push_back(std::move(main_rs));

    repo.files.push_back(file("Cargo.toml", "toml", "[package]\nname = \"demo\"\n", 0.7f, 20));

    RepoFile lib_rs = file("src/lib.rs", "rust", "12:pub fn run(s: &str) {}\n13:}\n", 0.5f, 50);
    Symbol run_fn;
    run_fn.name = "run";
    run_fn.kind = SymbolKind::Function;
    run_fn.signature = "pub fn run(s: &str)";
    run_fn.start_line = 12;
    run_fn.end_line = 13;
    run_fn.references = 1;
    run_fn.importance = 0.5f;
    run_fn.visibility = tarvelline::model::Visibility::Public;
    lib_rs.symbols.push_back(run_fn);
    repo.files.push_back(std::move(lib_rs));

    repo.files.push_back(file("assets/logo.svg", std::nullopt, std::nullopt, 0.2f, 10));

    auto& meta = repo.metadata;
    meta.total_files = 5;  // the walk also counted a file the default ignores dropped
    meta.total_lines = 120;
    meta.total_tokens = counts(1000);
    meta.languages = {LanguageStats{"rust", 2, 5, 40.0f}, LanguageStats{"toml", 1, 2, 20.0f}};
    return repo;
}

inline RepoMap demo_map() {
    RepoMap map;
    map.summary = "Repository: demo (5 files, 120 lines)\nPrimary language: rust\nKey modules: src";
    tarvelline::repomap::RankedSymbol run;
    run.name = "run";
    run.kind = "function";
    run.file = "src/lib.rs";
    run.line = 12;
    run.signature = "pub fn run(s: &str)";
    run.references = 1;
    run.rank = 1;
    run.importance = 0.375f;
    tarvelline::repomap::RankedSymbol main_sym;
    main_sym.name = "main";
    main_sym.kind = "function";
    main_sym.file = "src/main.rs";
    main_sym.line = 1;
    main_sym.signature = "fn main()";
    main_sym.summary = "Entry point.";
    main_sym.references = 0;
    main_sym.rank = 2;
    main_sym.importance = 0.125f;
    map.key_symbols = {run, main_sym};
    map.module_graph.nodes = {{"src", 2, 153}, {"Cargo.toml", 1, 23}};
    map.module_graph.edges = {{"src", "Cargo.toml", 1}};
    map.file_index = {{"src/main.rs", 103, "critical", std::nullopt},
                      {"Cargo.toml", 23, "high", std::nullopt},
                      {"src/lib.rs", 53, "low", std::nullopt}};
    map.token_count = 25 * 2 + 10 * 3 + 100;
    return map;
}

inline std::filesystem::path fixture_path(const std::string& name) {
    return std::filesystem::path(TARVELLINE_SOURCE_DIR) / "tests/engine/fixtures/output" / name;
}

inline std::string read_fixture(const std::string& name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares with a golden file. Set TARVELLINE_WRITE_GOLDEN=1 to write the
// actual text next to it as <name>.actual for review.
inline void expect_golden(const std::string& actual, const std::string& name) {
    if (std::getenv("TARVELLINE_WRITE_GOLDEN")) {
        std::ofstream(fixture_path(name + ".actual"), std::ios::binary) << actual;
    }
    EXPECT_EQ(actual, read_fixture(name)) << "golden file " << name;
}

}  // namespace output_test
