#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/edge_targets_index.hpp"
#include "index/symbol_name_table.hpp"
#include "index/symbol_result.hpp"
#include "index/types.hpp"

// The engine queries over a loaded index: symbols by name, callers, callees,
// references and the call graph. They only read the index and graph, never
// fail, and return records that own their texts. Those that look a name up
// take the index's SymbolNameTable when it has one (symbols_named.hpp). An unknown name gives an empty
// result; an edge end that is not a known symbol is skipped, and a symbol whose
// file id lies past the file list shows the file kUnknownFile.
namespace tarvelline::index {

// A symbol that calls or names the queried symbol; `kind` is "call" or "reference".
struct SymbolReference {
    SymbolResult symbol;
    std::string_view kind;

    friend bool operator==(const SymbolReference&, const SymbolReference&) = default;
};

// One stored call, with the caller's file and first line (not the call's line).
struct CallEdge {
    std::uint32_t caller_id = 0;
    std::uint32_t callee_id = 0;
    std::string caller;
    std::string callee;
    std::string file;
    std::uint32_t line = 0;

    friend bool operator==(const CallEdge&, const CallEdge&) = default;
};

struct CallGraphStats {
    std::uint64_t total_symbols = 0;  // nodes returned
    std::uint64_t total_calls = 0;    // edges returned
    std::uint64_t functions = 0;      // nodes of kind function or method
    std::uint64_t classes = 0;        // nodes of kind class or struct

    friend bool operator==(const CallGraphStats&, const CallGraphStats&) = default;
};

struct CallGraph {
    std::vector<SymbolResult> nodes;
    std::vector<CallEdge> edges;
    CallGraphStats stats;
};

// The symbols named exactly `name`, ordered by file path (bytewise) and then
// start line; of several that begin on the same line of the same file, the
// first in index order stays.
std::vector<SymbolResult> query_find_symbol(const SymbolIndex& index, std::string_view name,
                                            const SymbolNameTable* names = nullptr);

// The distinct symbols that `edges` leads to from any symbol named `name`, in
// id order. Over symbol_calls these are the callees; over symbol_called_by
// the callers (query_callers is the same procedure under its own name).
std::vector<SymbolResult> query_callees(const SymbolIndex& index, const EdgeTargetsIndex& edges,
                                        std::string_view name, const SymbolNameTable* names = nullptr);
std::vector<SymbolResult> query_callers(const SymbolIndex& index, const EdgeTargetsIndex& edges,
                                        std::string_view name, const SymbolNameTable* names = nullptr);

// The symbols that call (over `called_by`) or name (over `referenced_by`) any
// symbol named `name`, once each in id order. A symbol keeps the kind of its
// first sighting, the symbols of the name taken in id order and, for each,
// its callers before the symbols that only name it.
std::vector<SymbolReference> query_references(const SymbolIndex& index, const EdgeTargetsIndex& called_by,
                                              const EdgeTargetsIndex& referenced_by, std::string_view name,
                                              const SymbolNameTable* names = nullptr);

// One CallEdge for each pair of `calls` whose ends are both known symbols, in
// stored order, repeats kept.
std::vector<CallEdge> build_call_edges(const SymbolIndex& index, const EdgeList& calls);

// The call graph cut by the optional limits: the edge limit keeps the first
// `max_edges` edges; the nodes are every symbol in index order, or, when only
// the edge limit is given, the symbols that the kept edges touch; the node
// limit then keeps the first `max_nodes` nodes, and only the edges between kept
// nodes remain. A limit of 0 gives an empty graph.
CallGraph query_call_graph(const SymbolIndex& index, const EdgeList& calls, std::optional<std::uint64_t> max_nodes,
                           std::optional<std::uint64_t> max_edges);

}  // namespace tarvelline::index
