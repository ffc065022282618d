#pragma once
#include <optional>
#include <string>

#include "index/store_error.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// What one query call reads from a state directory: the index and, for the
// queries that follow edges, the graph. Both are private to the call.
struct QueryInputs {
    SymbolIndex index;
    DepGraph graph;  // empty unless the graph was asked for
};

// A failed load, with the file that failed.
struct QueryLoadError {
    enum class File : std::uint8_t { Index, Graph };
    File file = File::Index;
    IndexStoreError error;
};

// Loads index.bin and, when `with_graph`, graph.bin from `state_dir`. The
// graph is decoded on a second thread while the index is decoded on this one,
// since a query's time is almost all loading; the outcome is that of loading
// the index first: when both fail, the index's error is the one reported.
// Either the inputs or the error is set.
struct QueryLoad {
    std::optional<QueryInputs> inputs;
    std::optional<QueryLoadError> error;
};
QueryLoad load_query_inputs(const std::string& state_dir, bool with_graph);

}  // namespace tarvelline::index
