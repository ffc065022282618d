#include "index/query_inputs.hpp"

#include <future>
#include <system_error>

#include "index/storage.hpp"

namespace tarvelline::index {

QueryLoad load_query_inputs(const std::string& state_dir, bool with_graph) {
    std::future<IndexStoreResult<DepGraph>> graph_load;
    if (with_graph) {
        try {
            graph_load = std::async(std::launch::async, [&state_dir] { return load_dep_graph(state_dir); });
        } catch (const std::system_error&) {
            // No thread to spare: the graph is loaded after the index instead.
        }
    }
    IndexStoreResult<SymbolIndex> index = load_symbol_index(state_dir);
    std::optional<IndexStoreResult<DepGraph>> graph;
    if (graph_load.valid()) graph.emplace(graph_load.get());

    QueryLoad out;
    if (!index) {
        out.error = QueryLoadError{QueryLoadError::File::Index, index.error()};
        return out;
    }
    if (with_graph && !graph) graph.emplace(load_dep_graph(state_dir));
    if (graph && !*graph) {
        out.error = QueryLoadError{QueryLoadError::File::Graph, graph->error()};
        return out;
    }
    out.inputs.emplace();
    out.inputs->index = std::move(index).value();
    if (graph) out.inputs->graph = std::move(*graph).value();
    return out;
}

}  // namespace tarvelline::index
