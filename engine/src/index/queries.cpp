/*
 * Answers the symbol queries on a loaded index: finding a name, what its symbols call or are
 * called by, their references, and the call graph. Names are resolved through symbols_named, with
 * the name table when one is passed, and edges are followed through EdgeTargetsIndex by symbol id.
 * Every position taken from an edge is checked against the symbol count before indexing. Results
 * are ordered by stored id, or by file and line, and de-duplicated before SymbolResult records are
 * made through symbol_result.
 */
#include "index/queries.hpp"

#include <algorithm>

#include "index/symbols_named.hpp"

namespace tarvelline::index {
namespace {

// A symbol found through an edge: its stored id (what results are ordered and
// de-duplicated by) and its position.
struct Found {
    std::uint32_t id;
    // The index into index.symbols that the edge gave, used to read the record; it need not equal
    // the stored id.
    std::uint32_t position;
};

// Stable order by id, keeping the first of each id.
void sort_unique_by_id(std::vector<Found>& found) {
    // stable_sort keeps the order of discovery among equal ids, so unique keeps the first-found
    // entry for each id.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.id < b.id; });
    found.erase(std::unique(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.id == b.id; }),
                found.end());
}

std::vector<SymbolResult> targets_of_name(const SymbolIndex& index, const EdgeTargetsIndex& edges,
                                          std::string_view name, const SymbolNameTable* names) {
    const std::size_t count = index.symbols.size();
    std::vector<Found> found;
    // All symbols sharing the name contribute: two symbols f with targets {3, 5} and {5, 2} give
    // 2, 3, 5 once each when ids equal positions.
    for (const IndexSymbol* symbol : symbols_named(index, name, names)) {
        for (const std::uint32_t target : edges.targets(symbol->id)) {
            // Targets not below the symbol count are dropped.
            if (target < count) found.push_back({index.symbols[target].id, target});
        }
    }
    sort_unique_by_id(found);
    std::vector<SymbolResult> out;
    out.reserve(found.size());
    for (const Found& f : found) out.push_back(symbol_result(index.symbols[f.position], index.files));
    return out;
}

bool is_function_kind(IndexSymbolKind kind) {
    return kind == IndexSymbolKind::Function || kind == IndexSymbolKind::Method;
}
bool is_class_kind(IndexSymbolKind kind) { return kind == IndexSymbolKind::Class || kind == IndexSymbolKind::Struct; }

}  // namespace

// Same-named symbols at one file and start line collapse to the first in name-list order, because
// stable_sort keeps that order among ties.
std::vector<SymbolResult> query_find_symbol(const SymbolIndex& index, std::string_view name,
                                            const SymbolNameTable* names) {
    // Ordered and thinned on views; records are made only for what stays.
    struct Place {
        const IndexSymbol* symbol;
        std::string_view file;
        std::uint32_t line;
    };
    std::vector<Place> places;
    for (const IndexSymbol* symbol : symbols_named(index, name, names)) {
        places.push_back({symbol, file_path_of(index.files, symbol->file_id), symbol->span.start_line});
    }
    // File paths compare bytewise, then the start line breaks ties.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.file != b.file) return a.file < b.file;
        return a.line < b.line;
    });
    places.erase(std::unique(places.begin(), places.end(),
                             [](const Place& a, const Place& b) { return a.file == b.file && a.line == b.line; }),
                 places.end());
    std::vector<SymbolResult> out;
    out.reserve(places.size());
    for (const Place& place : places) out.push_back(symbol_result(*place.symbol, index.files));
    return out;
}

std::vector<SymbolResult> query_callees(const SymbolIndex& index, const EdgeTargetsIndex& edges,
                                        std::string_view name, const SymbolNameTable* names) {
    // The edge index passed in decides the direction; this body is the same as query_callers.
    return targets_of_name(index, edges, name, names);
}

std::vector<SymbolResult> query_callers(const SymbolIndex& index, const EdgeTargetsIndex& edges,
                                        std::string_view name, const SymbolNameTable* names) {
    // The same walk as query_callees; only the edge index passed in differs.
    return targets_of_name(index, edges, name, names);
}

std::vector<SymbolReference> query_references(const SymbolIndex& index, const EdgeTargetsIndex& called_by,
                                              const EdgeTargetsIndex& referenced_by, std::string_view name,
                                              const SymbolNameTable* names) {
    static constexpr std::string_view kCall = "call";
    static constexpr std::string_view kReference = "reference";
    struct Entry {
        Found found;
        std::string_view kind;
    };
    const std::size_t count = index.symbols.size();
    std::vector<Entry> entries;
    // Reused across the named symbols so its storage is allocated once.
    std::vector<std::uint32_t> callers;  // the current symbol's callers, sorted for the membership test
    for (const IndexSymbol* symbol : symbols_named(index, name, names)) {
        const std::span<const std::uint32_t> calling = called_by.targets(symbol->id);
        for (const std::uint32_t c : calling) {
            if (c < count) entries.push_back({{index.symbols[c].id, c}, kCall});
        }
        callers.assign(calling.begin(), calling.end());
        std::sort(callers.begin(), callers.end());
        // A referrer that also calls the current symbol is listed only as a call. The check covers
        // only the current symbol's callers, so across same-named symbols the later de-duplication
        // keeps whichever entry came first.
        for (const std::uint32_t r : referenced_by.targets(symbol->id)) {
            if (r < count && !std::binary_search(callers.begin(), callers.end(), r)) {
                entries.push_back({{index.symbols[r].id, r}, kReference});
            }
        }
    }
    // Stable sort, then unique: one entry per id, and the kind reported is that of the entry
    // inserted first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.found.id < b.found.id; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.found.id == b.found.id; }),
                  entries.end());
    std::vector<SymbolReference> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back({symbol_result(index.symbols[e.found.position], index.files), e.kind});
    return out;
}

namespace {

CallEdge call_edge(const SymbolIndex& index, const Edge& pair) {
    // Both positions are indexed unchecked, so each caller filters pairs through known_pair first.
    const IndexSymbol& caller = index.symbols[pair.first];
    CallEdge edge;
    edge.caller_id = pair.first;
    edge.callee_id = pair.second;
    edge.caller = caller.name;
    edge.callee = index.symbols[pair.second].name;
    edge.file = file_path_of(index.files, caller.file_id);
    // The line is the caller's start line, not the line of the call.
    edge.line = caller.span.start_line;
    return edge;
}

bool known_pair(const SymbolIndex& index, const Edge& pair) {
    return pair.first < index.symbols.size() && pair.second < index.symbols.size();
}

}  // namespace

std::vector<CallEdge> build_call_edges(const SymbolIndex& index, const EdgeList& calls) {
    std::vector<CallEdge> out;
    for (const Edge& pair : calls) {
        if (known_pair(index, pair)) out.push_back(call_edge(index, pair));
    }
    return out;
}

CallGraph query_call_graph(const SymbolIndex& index, const EdgeList& calls, std::optional<std::uint64_t> max_nodes,
                           std::optional<std::uint64_t> max_edges) {
    // The limits are decided on the pairs, and records are made only for what stays.
    std::vector<Edge> pairs;
    for (const Edge& pair : calls) {
        if (known_pair(index, pair)) pairs.push_back(pair);
    }
    // Keeps the first max_edges valid pairs in list order: with 10 valid pairs and a limit of 4,
    // the first 4 stay; a limit of 0 keeps none.
    if (max_edges && pairs.size() >= *max_edges) pairs.resize(static_cast<std::size_t>(*max_edges));

    const std::size_t count = index.symbols.size();
    std::vector<bool> is_node(count, false);
    std::vector<std::uint32_t> nodes;
    // With max_nodes, the nodes are the first min(max_nodes, count) positions; with neither limit,
    // every symbol; only with max_edges alone are they the endpoints of the kept pairs, in
    // ascending position. Count 100 with max_nodes 3 gives 0, 1, 2.
    if (max_nodes || !max_edges) {
        const std::size_t kept = max_nodes ? static_cast<std::size_t>(std::min<std::uint64_t>(*max_nodes, count)) : count;
        nodes.reserve(kept);
        for (std::uint32_t id = 0; id < kept; ++id) nodes.push_back(id);
    } else {
        // The pairs already passed known_pair, so both endpoints are below count.
        for (const Edge& pair : pairs) is_node[pair.first] = is_node[pair.second] = true;
        for (std::uint32_t id = 0; id < count; ++id) {
            if (is_node[id]) nodes.push_back(id);
        }
    }
    // Cleared and re-marked so the edge pass below can test membership the same way in every
    // branch.
    std::fill(is_node.begin(), is_node.end(), false);
    for (const std::uint32_t id : nodes) is_node[id] = true;

    CallGraph graph;
    graph.nodes.reserve(nodes.size());
    for (const std::uint32_t id : nodes) {
        const IndexSymbol& symbol = index.symbols[id];
        graph.nodes.push_back(symbol_result(symbol, index.files));
        // Function and Method count as functions, Class and Struct as classes; other kinds count
        // toward neither.
        if (is_function_kind(symbol.kind)) ++graph.stats.functions;
        if (is_class_kind(symbol.kind)) ++graph.stats.classes;
    }
    for (const Edge& pair : pairs) {
        // An edge stays only when both ends are nodes: with max_nodes 3, a kept pair (1, 7) is
        // dropped.
        if (is_node[pair.first] && is_node[pair.second]) graph.edges.push_back(call_edge(index, pair));
    }
    // The totals count what is returned, after both limits.
    graph.stats.total_symbols = graph.nodes.size();
    graph.stats.total_calls = graph.edges.size();
    return graph;
}

}  // namespace tarvelline::index
