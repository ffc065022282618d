#include "index/query_inputs.hpp"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "index/storage.hpp"

namespace tarvelline::index {

QueryLoad load_query_inputs(const std::string& state_dir, std::optional<DepGraphParts> graph_parts) {
    std::optional<IndexStoreResult<DepGraph>> graph;
    // Both files from one build: a build publishing meanwhile waits, and so do we.
    StateLock lock;
    if (graph_parts) lock = lock_state_for_reading(state_dir);
    tbb::task_group group;
    if (graph_parts) group.run([&] { graph.emplace(load_dep_graph(state_dir, *graph_parts)); });
    IndexStoreResult<SymbolIndex> index = load_symbol_index(state_dir, {.rebuild_lookups = false, .keep_docstrings = false});
    group.wait();
    lock = StateLock();

    QueryLoad out;
    if (!index) {
        out.error = QueryLoadError{QueryLoadError::File::Index, index.error()};
        return out;
    }
    if (graph && !*graph) {
        out.error = QueryLoadError{QueryLoadError::File::Graph, graph->error()};
        return out;
    }
    out.inputs = std::make_unique<QueryInputs>();
    out.inputs->index = std::move(index).value();
    if (graph) out.inputs->graph = std::move(*graph).value();
    return out;
}

void release_in_background(std::unique_ptr<QueryInputs> inputs) {
    if (!inputs) return;
    QueryInputs* held = inputs.get();
    tbb::this_task_arena::enqueue([held] { delete held; });
    inputs.release();  // only once the pool has taken it: a failed enqueue frees it here
}

}  // namespace tarvelline::index
