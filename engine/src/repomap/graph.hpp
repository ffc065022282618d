#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/repository.hpp"

namespace tarvelline::repomap {

// Where a node's symbol lives in the repository it was built from.
struct SymbolRef {
    std::uint32_t file = 0;
    std::uint32_t symbol = 0;
};

// A run a target draws its sources from, each entry counted `copies` times.
struct RunDraw {
    std::uint32_t run = 0;
    std::uint32_t copies = 0;
};

// The incoming links of a directed multigraph, factored: a name links every
// one of its callers to every symbol that bears it, so the callers are kept
// once, as a run, and each target names the runs it draws from. The sources
// of node t, in the order PageRank sums them, are its runs merged by source
// (each run lists its sources in ascending order), each entry repeated
// `copies` times, leaving out t itself: parallel edges appear once per edge
// and no node links to itself. A target with a single run sums that run in
// stored order.
struct IncomingLinks {
    std::vector<std::uint64_t> run_offsets;   // run count + 1 entries
    std::vector<std::uint32_t> run_sources;
    std::vector<std::uint64_t> draw_offsets;  // node count + 1 entries (or empty)
    std::vector<RunDraw> draws;
    std::vector<std::uint32_t> out_degree;
    std::uint64_t edges = 0;

    std::size_t node_count() const { return out_degree.size(); }
    std::uint64_t edge_count() const { return edges; }

    // Calls visit(source) for every incoming link of `target`, in summing order.
    template <class Visit>
    void for_each_source(std::size_t target, Visit&& visit) const;
};

// A graph whose node t has exactly the sources lists[t], in that order.
IncomingLinks links_from_lists(const std::vector<std::vector<std::uint32_t>>& lists);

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
// every caller to every symbol that bears it; edges stop at `edge_limit`
// (2^32-1: indices are u32 with the largest value reserved).
inline constexpr std::uint64_t kMaxSymbolEdges = 0xFFFFFFFFull;
SymbolGraph build_symbol_graph(const model::Repository& repo, std::uint64_t edge_limit = kMaxSymbolEdges);

template <class Visit>
void IncomingLinks::for_each_source(std::size_t target, Visit&& visit) const {
    if (draw_offsets.size() != node_count() + 1) return;  // rows that do not cover the nodes: none
    const std::uint64_t first = draw_offsets[target];
    const std::uint64_t last = draw_offsets[target + 1];
    const auto t = static_cast<std::uint32_t>(target);
    if (last - first == 1) {
        const RunDraw draw = draws[first];
        for (std::uint64_t k = run_offsets[draw.run]; k < run_offsets[draw.run + 1]; ++k) {
            const std::uint32_t s = run_sources[k];
            if (s == t) continue;
            for (std::uint32_t c = 0; c < draw.copies; ++c) visit(s);
        }
        return;
    }
    // Several runs (a symbol's name and its file's stem): merge them. A
    // symbol graph draws from at most three runs; more go to the heap.
    struct Cursor {
        std::uint64_t at, end;
        std::uint32_t copies;
    };
    constexpr std::size_t kInline = 4;
    Cursor inline_cursors[kInline];
    std::vector<Cursor> heap_cursors;
    Cursor* cursors = inline_cursors;
    if (last - first > kInline) {
        heap_cursors.resize(last - first);
        cursors = heap_cursors.data();
    }
    std::size_t count = 0;
    for (std::uint64_t d = first; d < last; ++d) {
        const RunDraw draw = draws[d];
        if (run_offsets[draw.run] < run_offsets[draw.run + 1])
            cursors[count++] = {run_offsets[draw.run], run_offsets[draw.run + 1], draw.copies};
    }
    while (count > 0) {
        std::size_t best = 0;
        for (std::size_t c = 1; c < count; ++c)
            if (run_sources[cursors[c].at] < run_sources[cursors[best].at]) best = c;
        Cursor& cur = cursors[best];
        const std::uint32_t s = run_sources[cur.at];
        if (s != t)
            for (std::uint32_t c = 0; c < cur.copies; ++c) visit(s);
        if (++cur.at == cur.end) {
            for (std::size_t c = best + 1; c < count; ++c) cursors[c - 1] = cursors[c];
            --count;
        }
    }
}

}  // namespace tarvelline::repomap
