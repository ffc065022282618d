#pragma once
#include <memory>
#include <optional>
#include <string>

#include "index/record_codec.hpp"
#include "index/store_error.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// What one query call reads from a state directory: the index and, for the
// queries that follow edges, the graph. Both are private to the call.
struct QueryInputs {
    SymbolIndex index;  // without lookup maps (queries use symbols_named) and without docstrings
    DepGraph graph;     // only the parts asked for
};

// A failed load, with the file that failed.
struct QueryLoadError {
    enum class File : std::uint8_t { Index, Graph };
    File file = File::Index;
    IndexStoreError error;
};

// Either the inputs or the error is set.
struct QueryLoad {
    std::unique_ptr<QueryInputs> inputs;
    std::optional<QueryLoadError> error;
};

// The graph parts of the queries: one edge list, or the two that references need.
inline constexpr DepGraphParts kCallsPart{.file_edges = false, .symbol_references = false,
                                          .symbol_referenced_by = false, .symbol_calls = true,
                                          .symbol_called_by = false, .pageranks = false};
inline constexpr DepGraphParts kCalledByPart{.file_edges = false, .symbol_references = false,
                                             .symbol_referenced_by = false, .symbol_calls = false,
                                             .symbol_called_by = true, .pageranks = false};
inline constexpr DepGraphParts kReferencingParts{.file_edges = false, .symbol_references = false,
                                                 .symbol_referenced_by = true, .symbol_calls = false,
                                                 .symbol_called_by = true, .pageranks = false};

// Loads index.bin and, unless `graph_parts` is nothing, graph.bin (keeping
// those parts; the rest is checked as usual, then dropped) from `state_dir`.
// The graph is decoded on the worker pool while the index is decoded on this
// thread, since a query's time is almost all loading; the outcome is that of
// loading the index first: when both fail, the index's error is reported.
QueryLoad load_query_inputs(const std::string& state_dir, std::optional<DepGraphParts> graph_parts);

// Frees `inputs` on the worker pool, so that the caller does not wait for a
// large index to be taken apart once its answer is made.
void release_in_background(std::unique_ptr<QueryInputs> inputs);

}  // namespace tarvelline::index
