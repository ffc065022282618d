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
//    holds one entry per file of the index) resolves to a symbol of the
//    caller's language family (C with C++, JavaScript with TypeScript, each
//    other language alone): the first of that name in the caller's file, else
//    the first in a file the caller's file imports, else the first of all,
//    among the symbols its call may stand for. A bare call may stand for any
//    (a bare built-in, in Python, JavaScript, TypeScript, Go and Rust, only
//    for functions of no type). A call on a receiver in Rust, C++, Java,
//    Python, JavaScript, TypeScript or Go stands for members (methods,
//    functions of an impl block, trait, class or struct, JavaScript functions
//    assigned to a member); in C++ for any symbol when no member has the
//    name. In Python, JavaScript, TypeScript and Go a receiver that names a
//    module the file imports (module_receivers.hpp) stands for any symbol,
//    those of the module's files first, and for a built-in only those, one
//    target per such module; the bare call, or a member for the calls on any
//    other receiver, adds its own; in
//    Java a built-in called on a class name stands for that class's methods
//    only; any other built-in on a receiver resolves to nothing. A callee
//    written with a path (`a::b::f`) picks among the symbols its path may
//    stand for (qualified_calls.hpp), those in a file its module path leads
//    to first, and resolves to nothing when there are none. A call of the
//    caller itself adds nothing; duplicates are kept.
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
