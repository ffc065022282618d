#pragma once
#include <string_view>

#include "repomap/records.hpp"
#include "model/repository.hpp"

namespace tarvelline::repomap {

// The text before the first "/" of a relative path, or the whole path.
std::string_view module_of_path(std::string_view relative_path);

// Top-level modules with their file and token counts, and the number of
// imports and calls that resolve from one module to a symbol of another (a
// name defined in several files resolves to the last of them). Nodes and
// edges come in first-seen order.
ModuleGraph build_module_graph(const model::Repository& repo, model::TokenModel model);

}  // namespace tarvelline::repomap
