#pragma once
#include <memory>
#include <optional>
#include <string>

#include "index/store_error.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// What one query call reads from a state directory: the index and, for the
// queries that follow edges, the graph. Both are private to the call.
struct QueryInputs {
    SymbolIndex index;  // without lookup maps (queries use symbols_named) and without docstrings
    DepGraph graph;     // empty unless the graph was asked for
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

// Loads index.bin and, when `with_graph`, graph.bin from `state_dir`. The
// graph is decoded on the worker pool while the index is decoded on this
// thread, since a query's time is almost all loading; the outcome is that of
// loading the index first: when both fail, the index's error is reported.
QueryLoad load_query_inputs(const std::string& state_dir, bool with_graph);

// Frees `inputs` on the worker pool, so that the caller does not wait for a
// large index to be taken apart once its answer is made.
void release_in_background(std::unique_ptr<QueryInputs> inputs);

}  // namespace tarvelline::index
