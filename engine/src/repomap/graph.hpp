#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "scanner/repository.hpp"

namespace tarvelline::repomap {

// Where a node's symbol lives in the repository it was built from.
struct SymbolRef {
    std::uint32_t file = 0;
    std::uint32_t symbol = 0;
};

// The incoming links of a directed multigraph in compressed rows: the sources
// of node t are sources[offsets[t] .. offsets[t+1]), in the order PageRank sums
// them. Parallel edges appear once per edge; no node links to itself.
struct IncomingLinks {
    std::vector<std::uint64_t> offsets;   // node count + 1 entries (or empty)
    std::vector<std::uint32_t> sources;
    std::vector<std::uint32_t> out_degree;

    std::size_t node_count() const { return out_degree.size(); }
    std::uint64_t edge_count() const { return sources.size(); }
};

// The symbol graph of a repository: one node per symbol, in file then symbol
// order, linked by calls, imports, extends and implements resolved by name or
// file stem. Nodes point into the repository instead of copying symbols.
//
// A symbol's key is "relative_path:name"; symbols of one file that share a
// name share a key, which belongs to the last of them (`key_holder`): edges
// from and to the key use that node, and every node of the key is scored
// with its rank.
struct SymbolGraph {
    std::vector<SymbolRef> nodes;
    std::vector<std::uint32_t> key_holder;
    IncomingLinks links;
};

// The relative path without the first suffix of the source-file suffix table
// that it ends with (case-sensitive); the whole path when none matches.
std::string_view path_stem(std::string_view relative_path);

// Builds the graph. An edge from a source to a target is added once per
// (name occurrence, listed key) pair, so a common name such as `new` links
// every caller to every symbol that bears it; edges stop at 2^32-1.
SymbolGraph build_symbol_graph(const scanner::Repository& repo);

}  // namespace tarvelline::repomap
