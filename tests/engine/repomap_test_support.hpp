/*
 * Builds small in-memory repositories for the repository map tests: fn and import_of make one-line
 * symbols, RepoBuilder appends files to a Repository, and incoming flattens IncomingLinks into one
 * source list per target node.
 */
#pragma once
// In-memory repositories for the repository map tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "repomap/graph.hpp"
#include "model/repository.hpp"

namespace repomap_test {

using tarvelline::model::Symbol;
using tarvelline::model::SymbolKind;

inline Symbol fn(std::string name, std::vector<std::string> calls = {}, SymbolKind kind = SymbolKind::Function) {
    Symbol s;
    s.name = std::move(name);
    s.kind = kind;
    s.calls = std::move(calls);
    s.start_line = 1;
    s.end_line = 1;
    return s;
}

inline Symbol import_of(std::string name) { return fn(std::move(name), {}, SymbolKind::Import); }

struct RepoBuilder {
    tarvelline::model::Repository repo;

    // Files keep the order of the calls; path is rel placed under /repo/, and importance defaults
    // to 0.5 unless a test sets it.
    RepoBuilder& file(const std::string& rel, std::vector<Symbol> symbols, float importance = 0.5f) {
        tarvelline::model::RepoFile f;
        f.path = "/repo/" + rel;
        f.relative_path = rel;
        f.symbols = std::move(symbols);
        f.importance = importance;
        repo.files.push_back(std::move(f));
        return *this;
    }
};

// The sources of each target, in the order PageRank sums them.
inline std::vector<std::vector<std::uint32_t>> incoming(const tarvelline::repomap::IncomingLinks& links) {
    std::vector<std::vector<std::uint32_t>> in(links.node_count());
    for (std::size_t t = 0; t < in.size(); ++t) links.for_each_source(t, [&](std::uint32_t s) { in[t].push_back(s); });
    return in;
}

}  // namespace repomap_test
