#include "repomap/graph.hpp"

#include <array>
#include <limits>
#include <string>

#include "text/text_ids.hpp"

namespace tarvelline::repomap {

namespace {

constexpr std::array<std::string_view, 58> kSourceFileSuffixes = {
    ".gemspec", ".fsscript", ".tsx", ".jsx", ".mjs", ".cjs", ".ts", ".js", ".cpp", ".cxx",
    ".hpp", ".hxx", ".cc", ".hh", ".c", ".h", ".cs", ".rb", ".rake", ".bash", ".zsh", ".fish",
    ".sh", ".phtml", ".php3", ".php4", ".php5", ".phps", ".php", ".kts", ".kt", ".swift",
    ".scala", ".sc", ".lhs", ".hs", ".heex", ".leex", ".exs", ".eex", ".ex", ".cljs", ".cljc",
    ".edn", ".clj", ".mli", ".ml", ".fsx", ".fsi", ".fs", ".lua", ".rmd", ".r", ".pyw", ".py",
    ".rs", ".go", ".java",
};

// Indices are u32 with the largest value reserved.
constexpr std::uint64_t kMaxNodes = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMaxEdges = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kNoList = text::TextIds::kNone;

// Pass 1: one node per symbol; nodes of one file with the same name share a
// key held by the last of them.
void add_nodes(const scanner::Repository& repo, SymbolGraph& g) {
    std::size_t total = 0;
    std::size_t key_bytes = 0;
    for (const auto& f : repo.files) {
        total += f.symbols.size();
        for (const auto& sym : f.symbols) key_bytes += f.relative_path.size() + 1 + sym.name.size();
    }
    if (total > kMaxNodes) total = kMaxNodes;
    g.nodes.reserve(total);

    // The keys live in one buffer sized up front, so the views into it stay valid.
    std::string keys;
    keys.reserve(key_bytes);
    text::TextIds key_ids(total);
    std::vector<std::uint32_t> node_key;
    node_key.reserve(total);
    std::vector<std::uint32_t> key_last_node;
    key_last_node.reserve(total);
    for (std::size_t fi = 0; fi < repo.files.size() && g.nodes.size() < total; ++fi) {
        const auto& file = repo.files[fi];
        for (std::size_t si = 0; si < file.symbols.size() && g.nodes.size() < total; ++si) {
            const auto node = static_cast<std::uint32_t>(g.nodes.size());
            const std::size_t at = keys.size();
            keys.append(file.relative_path).append(":").append(file.symbols[si].name);
            const auto [id, inserted] = key_ids.intern(std::string_view(keys).substr(at));
            if (inserted) key_last_node.push_back(node);
            else {
                key_last_node[id] = node;
                keys.resize(at);  // already held
            }
            node_key.push_back(id);
            g.nodes.push_back({static_cast<std::uint32_t>(fi), static_cast<std::uint32_t>(si)});
        }
    }
    g.key_holder.resize(g.nodes.size());
    for (std::size_t i = 0; i < g.nodes.size(); ++i) g.key_holder[i] = key_last_node[node_key[i]];
}

// Pass 2: under every symbol name and every file stem, the (holder nodes of
// the) keys that the text resolves to, in file and symbol order.
struct ReferenceTargets {
    text::TextIds list_of_text;
    std::vector<std::uint64_t> offsets;  // per list, + 1
    std::vector<std::uint32_t> entries;

    std::uint32_t find(std::string_view text) const { return list_of_text.find(text); }
};

ReferenceTargets collect_reference_targets(const scanner::Repository& repo, const SymbolGraph& g) {
    const std::size_t n = g.nodes.size();
    ReferenceTargets rt{text::TextIds(n + repo.files.size()), {}, {}};
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint32_t> name_list(n), stem_list(n);
    auto intern = [&](std::string_view text) {
        const auto [id, inserted] = rt.list_of_text.intern(text);
        if (inserted) sizes.push_back(0);
        ++sizes[id];
        return id;
    };
    std::size_t node = 0;
    for (std::size_t fi = 0; fi < repo.files.size() && node < n; ++fi) {
        const auto& file = repo.files[fi];
        const std::string_view stem = path_stem(file.relative_path);
        for (std::size_t si = 0; si < file.symbols.size() && node < n; ++si, ++node) {
            name_list[node] = intern(file.symbols[si].name);
            stem_list[node] = intern(stem);
        }
    }
    rt.offsets.assign(sizes.size() + 1, 0);
    for (std::size_t l = 0; l < sizes.size(); ++l) rt.offsets[l + 1] = rt.offsets[l] + sizes[l];
    rt.entries.resize(rt.offsets.back());
    std::vector<std::uint64_t> cursor(rt.offsets.begin(), rt.offsets.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        rt.entries[cursor[name_list[i]]++] = g.key_holder[i];
        rt.entries[cursor[stem_list[i]]++] = g.key_holder[i];
    }
    return rt;
}

// One resolved name occurrence: its source node links to every entry of the
// list except itself.
struct EdgeGroup {
    std::uint32_t source;
    std::uint32_t list;
};

// Pass 3, in the order edges are added: imports, extends, implements, calls.
std::vector<EdgeGroup> collect_edge_groups(const scanner::Repository& repo, const SymbolGraph& g,
                                           const ReferenceTargets& rt) {
    std::vector<EdgeGroup> groups;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const auto& sym = repo.files[g.nodes[i].file].symbols[g.nodes[i].symbol];
        const std::uint32_t source = g.key_holder[i];
        auto add = [&](std::string_view name) {
            const std::uint32_t list = rt.find(name);
            if (list != kNoList) groups.push_back({source, list});
        };
        if (sym.kind == parser::SymbolKind::Import) add(sym.name);
        if (sym.extends) add(*sym.extends);
        for (const auto& name : sym.implements) add(name);
        for (const auto& name : sym.calls) add(name);
    }
    return groups;
}

void build_incoming_links(std::size_t n, const ReferenceTargets& rt, const std::vector<EdgeGroup>& groups,
                          IncomingLinks& links) {
    links.out_degree.assign(n, 0);
    std::vector<std::uint64_t> in_degree(n, 0);

    // Count edges in insertion order, so the cap keeps the first ones.
    std::size_t kept_groups = groups.size();
    std::uint64_t cut_entry = 0;  // end of the last kept group's entries when cut
    bool cut = false;
    std::uint64_t total = 0;
    for (std::size_t gi = 0; gi < groups.size() && !cut; ++gi) {
        const auto [src, list] = groups[gi];
        for (std::uint64_t k = rt.offsets[list]; k < rt.offsets[list + 1]; ++k) {
            const std::uint32_t t = rt.entries[k];
            if (t == src) continue;
            if (total == kMaxEdges) {
                cut = true;
                kept_groups = gi + 1;
                cut_entry = k;
                break;
            }
            ++in_degree[t];
            ++links.out_degree[src];
            ++total;
        }
    }
    auto group_end = [&](std::size_t gi) {
        return cut && gi + 1 == kept_groups ? cut_entry : rt.offsets[groups[gi].list + 1];
    };

    // Each source's groups, newest first: its outgoing list runs newest first.
    std::vector<std::uint64_t> by_source_offsets(n + 1, 0);
    for (std::size_t gi = 0; gi < kept_groups; ++gi) ++by_source_offsets[groups[gi].source + 1];
    for (std::size_t s = 0; s < n; ++s) by_source_offsets[s + 1] += by_source_offsets[s];
    std::vector<std::uint32_t> by_source(kept_groups);
    {
        std::vector<std::uint64_t> cursor(by_source_offsets.begin(), by_source_offsets.end() - 1);
        for (std::size_t gi = kept_groups; gi-- > 0;)
            by_source[cursor[groups[gi].source]++] = static_cast<std::uint32_t>(gi);
    }

    links.offsets.assign(n + 1, 0);
    for (std::size_t t = 0; t < n; ++t) links.offsets[t + 1] = links.offsets[t] + in_degree[t];
    links.sources.resize(total);
    std::vector<std::uint64_t>& cursor = in_degree;  // reused as the fill cursor
    for (std::size_t t = 0; t < n; ++t) cursor[t] = links.offsets[t];
    // Sources in index order, each one's outgoing edges newest first: the
    // order in which every target sums its incoming links.
    for (std::size_t s = 0; s < n; ++s) {
        for (std::uint64_t b = by_source_offsets[s]; b < by_source_offsets[s + 1]; ++b) {
            const std::size_t gi = by_source[b];
            const std::uint64_t begin = rt.offsets[groups[gi].list];
            for (std::uint64_t k = group_end(gi); k-- > begin;) {
                const std::uint32_t t = rt.entries[k];
                if (t != s) links.sources[cursor[t]++] = static_cast<std::uint32_t>(s);
            }
        }
    }
}

}  // namespace

std::string_view path_stem(std::string_view relative_path) {
    for (std::string_view suffix : kSourceFileSuffixes) {
        if (relative_path.ends_with(suffix)) return relative_path.substr(0, relative_path.size() - suffix.size());
    }
    return relative_path;
}

SymbolGraph build_symbol_graph(const scanner::Repository& repo) {
    SymbolGraph g;
    add_nodes(repo, g);
    const ReferenceTargets rt = collect_reference_targets(repo, g);
    const std::vector<EdgeGroup> groups = collect_edge_groups(repo, g, rt);
    build_incoming_links(g.nodes.size(), rt, groups, g.links);
    return g;
}

}  // namespace tarvelline::repomap
