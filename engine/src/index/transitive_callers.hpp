#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/edge_targets_index.hpp"
#include "index/symbol_name_table.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// A symbol that calls the queried symbol directly (depth 1) or through a chain
// of calls; `call_path` names the chain from this caller to the queried
// symbol, so it holds depth + 1 names.
struct TransitiveCaller {
    std::string name;
    std::string_view kind;  // index_kind_name
    std::string file;       // the file's path, or kUnknownFile
    std::uint32_t line = 0;
    std::uint32_t depth = 0;
    std::vector<std::string> call_path;

    friend bool operator==(const TransitiveCaller&, const TransitiveCaller&) = default;
};

// The callers of every symbol named `name`, breadth first over `called_by`
// (the graph's symbol_called_by, by source): all depth-1 callers before any
// depth-2 caller, each symbol once, at the depth and with the chain of its
// first sighting; the named symbols themselves are never listed. Callers at
// `max_depth` are listed but not followed; 0 gives nothing. `max_results` is
// checked before each symbol is expanded, and every caller found while
// expanding it is kept, so the list can end a little longer.
std::vector<TransitiveCaller> query_transitive_callers(const SymbolIndex& index, const EdgeTargetsIndex& called_by,
                                                       std::string_view name, std::uint32_t max_depth,
                                                       std::uint64_t max_results,
                                                       const SymbolNameTable* names = nullptr);

}  // namespace tarvelline::index
