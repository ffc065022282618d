#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "index/edge_targets_index.hpp"
#include "index/record_codec.hpp"
#include "index/storage.hpp"
#include "index/symbol_name_table.hpp"
#include "index/types.hpp"

// An index.bin and a graph.bin as the queries keep them once loaded: read-only,
// shared by every thread and every query that finds the same files unchanged
// (query_inputs.hpp). Each holds the file it was read from open, so that while
// it is kept no other file can be given its inode: a file published in its
// place is always told apart by its stamp.
namespace tarvelline::index {

// index.bin without docstrings (no query shows one), with the path lookup
// filled and the name map left empty (the map of every name costs more than a
// whole load). Queries find a name through the name table once it is built
// (build_name_table, on the worker pool for a kept index), by a scan of the
// symbols until then; both give the same symbols.
class LoadedSymbolIndex {
public:
    LoadedSymbolIndex(SymbolIndex index, OpenedStoredFile file);
    ~LoadedSymbolIndex();
    LoadedSymbolIndex(const LoadedSymbolIndex&) = delete;
    LoadedSymbolIndex& operator=(const LoadedSymbolIndex&) = delete;

    const SymbolIndex& index() const noexcept { return index_; }
    const StoredFileStamp& stamp() const noexcept { return file_.stamp; }

    // The name table, or nullptr while it is not built.
    const SymbolNameTable* name_table() const noexcept { return names_.load(std::memory_order_acquire); }
    // Builds the name table; any later call does nothing.
    void build_name_table() const;

private:
    SymbolIndex index_;
    OpenedStoredFile file_;
    mutable std::once_flag names_once_;
    mutable std::atomic<const SymbolNameTable*> names_{nullptr};  // owned
};

// graph.bin with the parts that were asked for (the others empty), with the
// targets of every symbol in the edge lists that the queries follow, each
// gathered the first time a query asks for it (by whichever thread asks first;
// the others wait for it) and kept.
class LoadedDepGraph {
public:
    // `symbol_count`: the symbols of the index loaded beside it (only where the
    // gathered targets are laid out, never what a lookup answers).
    LoadedDepGraph(DepGraph graph, DepGraphParts parts, OpenedStoredFile file, std::size_t symbol_count);

    const DepGraph& graph() const noexcept { return graph_; }
    const DepGraphParts& parts() const noexcept { return parts_; }
    const StoredFileStamp& stamp() const noexcept { return file_.stamp; }

    const EdgeTargetsIndex& calls() const { return calls_.of(graph_.symbol_calls, symbol_count_); }
    const EdgeTargetsIndex& called_by() const { return called_by_.of(graph_.symbol_called_by, symbol_count_); }
    const EdgeTargetsIndex& referenced_by() const {
        return referenced_by_.of(graph_.symbol_referenced_by, symbol_count_);
    }

private:
    class GatheredOnce {
    public:
        const EdgeTargetsIndex& of(const EdgeList& edges, std::size_t node_count) const {
            std::call_once(once_, [&] { value_.emplace(edges, node_count); });
            return *value_;
        }

    private:
        mutable std::once_flag once_;
        mutable std::optional<EdgeTargetsIndex> value_;
    };

    DepGraph graph_;
    DepGraphParts parts_;
    OpenedStoredFile file_;
    std::size_t symbol_count_;
    GatheredOnce calls_;
    GatheredOnce called_by_;
    GatheredOnce referenced_by_;
};

// What one query reads: the index and, when it asked for it, the graph.
struct LoadedIndex {
    std::shared_ptr<const LoadedSymbolIndex> symbols;
    std::shared_ptr<const LoadedDepGraph> graph;  // null unless asked for

    const SymbolIndex& index() const noexcept { return symbols->index(); }
    const SymbolNameTable* name_table() const noexcept { return symbols->name_table(); }
};

}  // namespace tarvelline::index
