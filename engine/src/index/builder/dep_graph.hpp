#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/builder/file_derivations.hpp"
#include "index/import_resolution.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// Appends the import, call and reference edges of a freshly built index to the
// six edge lists of `graph` (its ranks are left alone); never fails.
//
// 1. Each import of each file, in order, resolves to files of the index
//    (import_resolution.hpp, with the project files `markers`): file_imports
//    and its mirror get one pair per target, in the resolver's order;
//    duplicates between imports and a candidate's self pair are kept.
// 2. Each callee name of `derived` (file by file, in symbol order; `derived`
//    holds one entry per file of the index) resolves to symbols of the
//    caller's language family by the call rules, which call_rules.cpp lists
//    in the order a call goes through them. A call of the caller itself adds
//    nothing; duplicates are kept.
// 3. Each reference word of each file (file_derivations.hpp) resolves the
//    same way, with the file as context; each (enclosing symbol, target) pair
//    is kept once, at its first sight, and never a symbol to itself.
//
// Lists keep file order, and within a file the order of its imports, calls
// and words. The resolving of each step runs on the worker pool, one job per
// file, and the results are joined in file order, so nothing depends on the
// number of threads.
// `reference_seconds`, when given, receives the wall time of step 3.
void build_dep_graph(const SymbolIndex& index, std::span<const ImportMarker> markers,
                     std::span<const FileDerivations> derived, DepGraph& graph, double* reference_seconds = nullptr);

}  // namespace tarvelline::index
