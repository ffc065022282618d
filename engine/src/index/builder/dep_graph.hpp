#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/import_resolution.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// The names one symbol calls, in extraction order.
struct SymbolCalls {
    std::uint32_t caller = 0;
    std::vector<std::string> callees;
};

// Appends the import, call and reference edges of a freshly built index to the
// six edge lists of `graph` (its ranks are left alone); never fails.
//
// 1. Each import of each file, in order, resolves to files of the index
//    (import_resolution.hpp, with the project files `markers`): file_imports
//    and its mirror get one pair per target, in the resolver's order;
//    duplicates between imports and a candidate's self pair are kept.
// 2. Each callee name of `calls` (in symbol id order) resolves to a symbol:
//    the first of that name in the caller's file, else the first in a file
//    the caller's file imports, else the first of all. A call of the caller
//    itself adds nothing; duplicates are kept.
// 3. Each file is read again from root/path (`root` canonical, see
//    scanner/walked_file.hpp) and every word of its symbols'
//    lines (reference_words.hpp) resolves the same way, with the file as
//    context; each (enclosing symbol, target) pair is kept once, at its first
//    sight, and never a symbol to itself. A file that cannot be read again
//    adds no references.
//
// Lists keep the order of that sequential reading. The reading and resolving
// of step 3 runs on the worker pool, one job per file, and the results are
// joined in file order, so nothing depends on the number of threads.
// `reference_seconds`, when given, receives the wall time of step 3.
void build_dep_graph(std::string_view root, const SymbolIndex& index, std::span<const ImportMarker> markers,
                     const std::vector<SymbolCalls>& calls, DepGraph& graph, double* reference_seconds = nullptr);

}  // namespace tarvelline::index
