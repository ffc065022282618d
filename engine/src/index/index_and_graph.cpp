#include "index/index_and_graph.hpp"

#include <tbb/task_arena.h>

#include <future>
#include <memory>
#include <utility>

namespace tarvelline::index {

IndexAndGraph load_index_and_graph(const std::string& state_dir) {
    const StateLock lock = lock_state_for_reading(state_dir);  // both files from one build
    auto graph = std::async(std::launch::async, [&] { return load_dep_graph(state_dir); });
    auto index = load_symbol_index(state_dir);
    return {std::move(index), graph.get()};
}

void drop_in_background(SymbolIndex&& index, DepGraph&& graph) {
    // The task holds the only reference: the records go when the finished task
    // is destroyed, on the worker that ran it.
    auto owned = std::make_shared<std::pair<SymbolIndex, DepGraph>>(std::move(index), std::move(graph));
    tbb::this_task_arena::enqueue([owned = std::move(owned)] {});
}

}  // namespace tarvelline::index
