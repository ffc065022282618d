/*
 * Takes ownership of a loaded index or graph together with the open file it came from; a symbol
 * index gets only its path lookup here, and its name table is built at most once and published
 * through an atomic pointer.
 */
#include "index/loaded_index.hpp"

#include <utility>

#include "index/lookups.hpp"

namespace tarvelline::index {

LoadedSymbolIndex::LoadedSymbolIndex(SymbolIndex index, OpenedStoredFile file)
    : index_(std::move(index)), file_(std::move(file)) {
    rebuild_file_lookup(index_);
}

LoadedSymbolIndex::~LoadedSymbolIndex() { delete names_.load(std::memory_order_acquire); }

void LoadedSymbolIndex::build_name_table() const {
    // call_once makes concurrent callers wait for the single build, and the release store pairs
    // with the acquire load in name_table, so a reader that sees the pointer also sees the whole
    // table.
    std::call_once(names_once_, [this] { names_.store(new SymbolNameTable(index_), std::memory_order_release); });
}

LoadedDepGraph::LoadedDepGraph(DepGraph graph, DepGraphParts parts, OpenedStoredFile file, std::size_t symbol_count)
    : graph_(std::move(graph)), parts_(parts), file_(std::move(file)), symbol_count_(symbol_count) {}

}  // namespace tarvelline::index
