/*
 * Builds a graph of top-level modules, where a module is the first path segment of a file, in
 * three passes over the repository's files. The first pass interns module names, counts files and
 * model-specific tokens per module, and records each file's module id. The second pass maps every
 * symbol name to the module of the last file defining it. The third turns each import symbol and
 * each call into an edge from the file's module to the defining module, and repeats add to the
 * edge's weight. All counts saturate at the uint32 maximum instead of wrapping.
 */
#include "repomap/module_graph.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

#include "text/text_ids.hpp"

namespace tarvelline::repomap {

namespace {

// Clamps at the uint32 maximum: 4294967290 + 10 yields 4294967295 instead of wrapping to 4.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    return a > std::numeric_limits<std::uint32_t>::max() - b ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

}  // namespace

std::string_view module_of_path(std::string_view relative_path) {
    const std::size_t slash = relative_path.find('/');
    // A path with no slash, like "README.md", is its own module, while "src/a/b.cpp" gives "src".
    return slash == std::string_view::npos ? relative_path : relative_path.substr(0, slash);
}

ModuleGraph build_module_graph(const model::Repository& repo, model::TokenModel model) {
    ModuleGraph graph;
    // Module ids index graph.nodes; the tables hold views into the repository.
    text::TextIds module_ids;
    std::vector<std::uint32_t> file_module(repo.files.size());
    std::size_t symbol_count = 0;
    for (std::size_t fi = 0; fi < repo.files.size(); ++fi) {
        const auto& file = repo.files[fi];
        symbol_count += file.symbols.size();
        const std::string_view name = module_of_path(file.relative_path);
        // A repeated name gets its existing id back, so a node is appended only on first sight and
        // every id stays equal to its node's index.
        const auto [id, inserted] = module_ids.intern(name);
        if (inserted) graph.nodes.push_back(ModuleNode{std::string(name), 0, 0});
        ModuleNode& node = graph.nodes[id];
        node.files = saturating_add(node.files, 1);
        node.tokens = saturating_add(node.tokens, tokens_for_model(file.token_count, model));
        file_module[fi] = id;
    }

    // The module of the last file defining each name.
    text::TextIds symbol_ids(symbol_count);
    std::vector<std::uint32_t> module_of_symbol;
    for (std::size_t fi = 0; fi < repo.files.size(); ++fi) {
        for (const auto& sym : repo.files[fi].symbols) {
            const auto [id, inserted] = symbol_ids.intern(sym.name);
            if (inserted) module_of_symbol.push_back(file_module[fi]);
            else module_of_symbol[id] = file_module[fi];
        }
    }

    std::unordered_map<std::uint64_t, std::uint32_t> edge_ids;
    for (std::size_t fi = 0; fi < repo.files.size(); ++fi) {
        const std::uint32_t own = file_module[fi];
        auto resolve = [&](std::string_view name) {
            const std::uint32_t sid = symbol_ids.find(name);
            // Names defined nowhere, and references that resolve inside the file's own module, add
            // no edge, so the graph never has self-loops.
            if (sid == text::TextIds::kNone || module_of_symbol[sid] == own) return;
            const std::uint32_t target = module_of_symbol[sid];
            // Packs the ordered pair into one key, own in the high 32 bits and target in the low,
            // so A→B and B→A are distinct edges.
            const std::uint64_t key = (std::uint64_t{own} << 32) | target;
            // The candidate index is the current edge count, so when the key is new it matches the
            // slot the push below creates.
            auto [it, inserted] = edge_ids.try_emplace(key, static_cast<std::uint32_t>(graph.edges.size()));
            if (inserted) graph.edges.push_back(ModuleEdge{graph.nodes[own].name, graph.nodes[target].name, 0});
            auto& edge = graph.edges[it->second];
            edge.weight = saturating_add(edge.weight, 1);
        };
        for (const auto& sym : repo.files[fi].symbols) {
            if (sym.kind == model::SymbolKind::Import) resolve(sym.name);
            for (const auto& call : sym.calls) resolve(call);
        }
    }
    return graph;
}

}  // namespace tarvelline::repomap
