#pragma once
#include <string>

#include "index/storage.hpp"

namespace tarvelline::index {

// index.bin and graph.bin of one state directory, each with its own outcome.
struct IndexAndGraph {
    IndexStoreResult<SymbolIndex> index;
    IndexStoreResult<DepGraph> graph;
};

// Loads both files side by side (the two decodes do not depend on each other),
// so the call costs about the larger of the two loads. Callers that report the
// index's error first see the same outcome as loading one after the other.
IndexAndGraph load_index_and_graph(const std::string& state_dir);

// Frees a loaded index and graph on the worker pool instead of the calling
// thread: dropping the texts of a large index takes a visible share of a call,
// and nothing needs to wait for it.
void drop_in_background(SymbolIndex&& index, DepGraph&& graph = {});

}  // namespace tarvelline::index
