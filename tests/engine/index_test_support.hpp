/*
 * Builds fixed index records for the index tests: an empty index, a two-file, three-symbol index,
 * and a dependency graph whose ids point into that index. sample_index fills its files and symbols
 * first and calls rebuild_lookups last, so anything derived from them is built from the final
 * vectors. sample_graph is plain data with no such step.
 */
#pragma once
// Small index records for the index tests.
#include <string>

#include "index/lookups.hpp"
#include "index/types.hpp"

namespace tarvelline::test_support {

// The index of a repository named x without commit, files or symbols, built
// 300 seconds after the epoch: index.bin is 01 01 78 00 FB 2C 01 00 00.
inline index::SymbolIndex empty_index() {
    index::SymbolIndex idx;
    idx.repo_name = "x";
    idx.created_at = 300;
    return idx;
}

// Two files, three symbols and every optional field filled somewhere, with
// values that need each integer form.
inline index::SymbolIndex sample_index() {
    using namespace tarvelline::index;
    SymbolIndex idx;
    idx.repo_name = "r\xC3\xA9po";
    idx.commit_hash = "0123456789abcdef0123456789abcdef01234567";
    // 4294967296 is 2^32, one past the largest 32-bit value, so this timestamp needs a wider
    // integer.
    idx.created_at = 4294967296u;

    IndexFile a;
    a.id = 0;
    a.path = "src/a.py";
    a.language = IndexLanguage::Python;
    // Byte i holds the low eight bits of i * 8, so byte 3 is 24 and neighbouring bytes differ.
    for (std::size_t i = 0; i < a.content_hash.size(); ++i) a.content_hash[i] = static_cast<std::uint8_t>(i * 8);
    a.symbols_start = 0;
    a.symbols_end = 2;
    Import os;
    os.source = "os";
    os.span = {3, 0, 3, 0};
    os.is_external = true;
    Import local;
    local.source = "./b";
    local.resolved_file = 1;
    local.items = {"helper", "Thing"};
    local.span = {70000, 65535, 70000, 251};
    a.imports = {os, local};
    a.lines = 250;
    a.tokens = 65536;

    IndexFile b;
    b.id = 1;
    b.path = "lib/b.rs";
    b.language = IndexLanguage::Rust;
    b.symbols_start = 2;
    b.symbols_end = 3;
    b.lines = 251;
    b.tokens = 0;

    IndexSymbol cls;
    cls.id = 0;
    cls.name = "Thing";
    cls.kind = IndexSymbolKind::Class;
    cls.file_id = 0;
    cls.span = {1, 0, 40, 0};
    cls.docstring = "A thing.\nWith lines.";
    IndexSymbol method;
    method.id = 1;
    method.name = "run";
    method.kind = IndexSymbolKind::Method;
    method.file_id = 0;
    method.span = {5, 0, 9, 0};
    method.signature = "def run(self)";
    // Parent 0 is cls, so the method nests under the class in the same file.
    method.parent = 0;
    method.visibility = Visibility::Private;
    IndexSymbol macro;
    macro.id = 2;
    // Same name as the method but in file 1, so the name run occurs twice across files with
    // different kinds.
    macro.name = "run";
    macro.kind = IndexSymbolKind::Macro;
    macro.file_id = 1;
    macro.span = {1, 0, 1, 0};
    macro.visibility = Visibility::Internal;
    idx.files = {a, b};
    idx.symbols = {cls, method, macro};
    rebuild_lookups(idx);
    return idx;
}

inline index::DepGraph sample_graph() {
    index::DepGraph g;
    g.file_imports = {{0, 1}};
    g.file_imported_by = {{1, 0}};
    // Each call edge appears twice, and each forward list here is mirrored by its reverse list.
    g.symbol_calls = {{1, 2}, {1, 2}};
    g.symbol_called_by = {{2, 1}, {2, 1}};
    // Target 300 lies past the three symbol ids, 0 to 2, of sample_index.
    g.symbol_references = {{0, 300}};
    g.symbol_referenced_by = {{300, 0}};
    // One rank per file and one per symbol of sample_index, and each list sums to 1.
    g.file_pagerank = {0.25f, 0.75f};
    g.symbol_pagerank = {0.1f, 0.2f, 0.7f};
    return g;
}

}  // namespace tarvelline::test_support
