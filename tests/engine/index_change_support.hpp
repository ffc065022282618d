/*
 * IndexFixture appends each file and its symbols to a SymbolIndex. Ids follow insertion order, and
 * each file records the half-open range of its symbol ids. Lookups are rebuilt after every file,
 * so symbol() can find any name added so far. Graph edges are stored in both directions. A symbol
 * must therefore be added through file() before calls() or references() name it.
 */
#pragma once
// A small hand-made symbol index and graph for the change-analysis tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/lookups.hpp"
#include "index/types.hpp"

namespace index_change_test {

using namespace tarvelline::index;

// first and last are the symbol's start and end lines, and the kind defaults to Function.
struct SymbolSpec {
    std::string name;
    std::uint32_t first;
    std::uint32_t last;
    IndexSymbolKind kind = IndexSymbolKind::Function;
    std::optional<std::string> signature = std::nullopt;
};

// Files are added in order, each with its symbols; ids are positions.
class IndexFixture {
public:
    // Every file is marked as Python, whatever its extension. The symbols vector is taken by value
    // and its strings are moved out.
    std::uint32_t file(std::string path, std::vector<SymbolSpec> symbols = {}, std::uint32_t tokens = 0,
                       std::uint32_t lines = 100) {
        IndexFile f;
        f.id = static_cast<std::uint32_t>(index.files.size());
        f.path = std::move(path);
        f.language = IndexLanguage::Python;
        // symbols_start..symbols_end is half-open, so a file with no symbols has start equal to
        // end.
        f.symbols_start = static_cast<std::uint32_t>(index.symbols.size());
        for (SymbolSpec& spec : symbols) {
            IndexSymbol s;
            s.id = static_cast<std::uint32_t>(index.symbols.size());
            s.name = std::move(spec.name);
            s.kind = spec.kind;
            s.file_id = f.id;
            s.span.start_line = spec.first;
            s.span.end_line = spec.last;
            s.signature = std::move(spec.signature);
            index.symbols.push_back(std::move(s));
        }
        f.symbols_end = static_cast<std::uint32_t>(index.symbols.size());
        f.tokens = tokens;
        f.lines = lines;
        index.files.push_back(std::move(f));
        // Lookups are rebuilt after each file so name lookups see the new symbols at once.
        rebuild_lookups(index);
        return index.files.back().id;
    }

    // The id of the named symbol (the first of the name).
    std::uint32_t symbol(const std::string& name) const { return symbols_by_name(index, name).at(0)->id; }

    // `importer` imports `imported`.
    void imports(std::uint32_t importer, std::uint32_t imported) {
        // Nothing removes duplicates, so adding the same edge twice stores it twice in each
        // direction.
        graph.file_imports.emplace_back(importer, imported);
        graph.file_imported_by.emplace_back(imported, importer);
    }
    // Symbol `caller` calls `callee`.
    void calls(const std::string& caller, const std::string& callee) {
        // Both names are resolved through symbol(), so each must already be in the index; for a
        // repeated name the first symbol is used.
        graph.symbol_calls.emplace_back(symbol(caller), symbol(callee));
        graph.symbol_called_by.emplace_back(symbol(callee), symbol(caller));
    }
    // Symbol `user` names `used`.
    void references(const std::string& user, const std::string& used) {
        graph.symbol_references.emplace_back(symbol(user), symbol(used));
        graph.symbol_referenced_by.emplace_back(symbol(used), symbol(user));
    }

    // Both members are public so tests can push raw edges, including ids that no file or symbol
    // has.
    SymbolIndex index;
    DepGraph graph;
};

}  // namespace index_change_test
