#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index/lookups.hpp"
#include "index/types.hpp"

namespace tarvelline::test_support {

// Builds a small index and graph in memory: files and symbols are numbered in
// the order they are added, each symbol extends its file's range, and every
// call or reference gets its mirror pair, as the build makes them.
class IndexFixture {
public:
    std::uint32_t file(std::string path) {
        index::IndexFile f;
        f.id = static_cast<std::uint32_t>(index_.files.size());
        f.path = std::move(path);
        f.language = index::IndexLanguage::Python;
        f.symbols_start = f.symbols_end = static_cast<std::uint32_t>(index_.symbols.size());
        index_.files.push_back(std::move(f));
        return index_.files.back().id;
    }

    std::uint32_t symbol(std::string name, index::IndexSymbolKind kind, std::uint32_t file_id, std::uint32_t line,
                         std::uint32_t end_line = 0, std::optional<std::string> signature = std::nullopt) {
        index::IndexSymbol s;
        s.id = static_cast<std::uint32_t>(index_.symbols.size());
        s.name = std::move(name);
        s.kind = kind;
        s.file_id = file_id;
        s.span.start_line = line;
        s.span.end_line = end_line == 0 ? line : end_line;
        s.signature = std::move(signature);
        index_.symbols.push_back(std::move(s));
        if (file_id < index_.files.size()) index_.files[file_id].symbols_end = index_.symbols.back().id + 1;
        return index_.symbols.back().id;
    }

    std::uint32_t function(std::string name, std::uint32_t file_id = 0, std::uint32_t line = 1,
                           std::uint32_t end_line = 0) {
        return symbol(std::move(name), index::IndexSymbolKind::Function, file_id, line, end_line);
    }

    IndexFixture& call(std::uint32_t caller, std::uint32_t callee) {
        graph_.symbol_calls.emplace_back(caller, callee);
        graph_.symbol_called_by.emplace_back(callee, caller);
        return *this;
    }

    IndexFixture& reference(std::uint32_t from, std::uint32_t to) {
        graph_.symbol_references.emplace_back(from, to);
        graph_.symbol_referenced_by.emplace_back(to, from);
        return *this;
    }

    // The index with its lookups rebuilt, as a load leaves it.
    const index::SymbolIndex& index() {
        index::rebuild_lookups(index_);
        return index_;
    }
    index::DepGraph& graph() { return graph_; }

private:
    index::SymbolIndex index_;
    index::DepGraph graph_;
};

}  // namespace tarvelline::test_support
