#include "index/index_and_graph.hpp"

#include <future>

namespace tarvelline::index {

IndexAndGraph load_index_and_graph(const std::string& state_dir) {
    auto graph = std::async(std::launch::async, [&] { return load_dep_graph(state_dir); });
    auto index = load_symbol_index(state_dir);
    return {std::move(index), graph.get()};
}

}  // namespace tarvelline::index
