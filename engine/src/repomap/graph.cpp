#include "repomap/graph.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "system/worker_pool.hpp"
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
constexpr std::uint32_t kNoList = text::TextIds::kNone;

// Pass 1: one node per symbol; nodes of one file with the same name share a
// key held by the last of them.
void add_nodes(const model::Repository& repo, SymbolGraph& g) {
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

ReferenceTargets collect_reference_targets(const model::Repository& repo, const SymbolGraph& g) {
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
std::vector<EdgeGroup> collect_edge_groups(const model::Repository& repo, const SymbolGraph& g,
                                           const ReferenceTargets& rt) {
    // Every name is looked up in the read-only table: blocks of nodes are
    // resolved on the pool and joined in node order.
    constexpr std::size_t kNodesPerBlock = 4096;
    const std::size_t blocks = (g.nodes.size() + kNodesPerBlock - 1) / kNodesPerBlock;
    std::vector<std::vector<EdgeGroup>> found(blocks);
    system::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
        std::vector<EdgeGroup>& out = found[b];
        const std::size_t end = std::min(g.nodes.size(), (b + 1) * kNodesPerBlock);
        for (std::size_t i = b * kNodesPerBlock; i < end; ++i) {
            const auto& sym = repo.files[g.nodes[i].file].symbols[g.nodes[i].symbol];
            const std::uint32_t source = g.key_holder[i];
            auto add = [&](std::string_view name) {
                const std::uint32_t list = rt.find(name);
                if (list != kNoList) out.push_back({source, list});
            };
            if (sym.kind == model::SymbolKind::Import) add(sym.name);
            if (sym.extends) add(*sym.extends);
            for (const auto& name : sym.implements) add(name);
            for (const auto& name : sym.calls) add(name);
        }
    });
    std::size_t total = 0;
    for (const auto& f : found) total += f.size();
    std::vector<EdgeGroup> groups;
    groups.reserve(total);
    for (const auto& f : found) groups.insert(groups.end(), f.begin(), f.end());
    return groups;
}

// Which lists each node is listed in, and how many times: the draws it may
// make, in [offsets[t], ends[t]).
struct Memberships {
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint64_t> ends;
    std::vector<RunDraw> lists;

    std::uint32_t copies(std::uint32_t node, std::uint32_t list) const {
        for (std::uint64_t m = offsets[node]; m < ends[node]; ++m)
            if (lists[m].run == list) return lists[m].copies;
        return 0;
    }
};

Memberships collect_memberships(std::size_t n, const ReferenceTargets& rt) {
    Memberships ms;
    ms.offsets.assign(n + 1, 0);
    for (const std::uint32_t t : rt.entries) ++ms.offsets[t + 1];
    for (std::size_t t = 0; t < n; ++t) ms.offsets[t + 1] += ms.offsets[t];
    ms.ends.assign(ms.offsets.begin(), ms.offsets.end() - 1);
    ms.lists.resize(rt.entries.size());
    for (std::size_t list = 0; list + 1 < rt.offsets.size(); ++list) {
        for (std::uint64_t k = rt.offsets[list]; k < rt.offsets[list + 1]; ++k) {
            const std::uint32_t t = rt.entries[k];
            const auto l = static_cast<std::uint32_t>(list);
            std::uint64_t m = ms.offsets[t];
            while (m < ms.ends[t] && ms.lists[m].run != l) ++m;  // a node is in at most a few lists
            if (m < ms.ends[t]) ++ms.lists[m].copies;
            else ms.lists[ms.ends[t]++] = {l, 1};
        }
    }
    return ms;
}

// Edges are added group by group, each group's entries in list order, until
// the limit: the groups kept whole, and the group the limit cuts, if any,
// with the end of its kept entries.
struct EdgeCut {
    std::size_t whole_groups = 0;
    bool cut = false;
    std::uint64_t cut_end = 0;
    std::uint64_t cut_edges = 0;
};

void build_incoming_links(std::size_t n, const ReferenceTargets& rt, const std::vector<EdgeGroup>& groups,
                          std::uint64_t edge_limit, IncomingLinks& links) {
    const Memberships ms = collect_memberships(n, rt);
    const auto lists = static_cast<std::uint32_t>(rt.offsets.size() - 1);
    auto group_edges = [&](const EdgeGroup& g) {
        return rt.offsets[g.list + 1] - rt.offsets[g.list] - ms.copies(g.source, g.list);
    };

    // Out-degrees, counted in insertion order so that the limit keeps the first edges.
    links.out_degree.assign(n, 0);
    EdgeCut cut{groups.size()};
    std::uint64_t total = 0;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const std::uint64_t edges = group_edges(groups[gi]);
        if (edges > edge_limit - total) {
            const auto [src, list] = groups[gi];
            std::uint64_t room = edge_limit - total;
            cut = {gi, true, rt.offsets[list], room};
            for (; room > 0; ++cut.cut_end)
                if (rt.entries[cut.cut_end] != src) --room;
            links.out_degree[src] += static_cast<std::uint32_t>(cut.cut_edges);
            total = edge_limit;
            break;
        }
        links.out_degree[groups[gi].source] += static_cast<std::uint32_t>(edges);
        total += edges;
    }
    links.edges = total;

    // One run per list, holding the sources of the groups that give edges; the
    // cut group, if any, runs alone after them.
    const std::uint32_t run_count = lists + (cut.cut ? 1 : 0);
    auto run_of = [&](std::size_t gi) { return gi == cut.whole_groups ? lists : groups[gi].list; };
    const std::size_t group_end = cut.whole_groups + (cut.cut ? 1 : 0);
    std::vector<bool> gives_edges(group_end);
    for (std::size_t gi = 0; gi < group_end; ++gi)
        gives_edges[gi] = gi == cut.whole_groups ? cut.cut_edges > 0 : group_edges(groups[gi]) > 0;
    links.run_offsets.assign(std::size_t{run_count} + 1, 0);
    std::vector<std::uint64_t> by_source_offsets(n + 1, 0);
    for (std::size_t gi = 0; gi < group_end; ++gi) {
        if (!gives_edges[gi]) continue;
        ++links.run_offsets[run_of(gi) + 1];
        ++by_source_offsets[groups[gi].source + 1];
    }
    for (std::uint32_t r = 0; r < run_count; ++r) links.run_offsets[r + 1] += links.run_offsets[r];
    for (std::size_t s = 0; s < n; ++s) by_source_offsets[s + 1] += by_source_offsets[s];
    // Groups by source, then dealt to their runs source by source, which
    // leaves every run's sources in ascending order.
    std::vector<std::size_t> by_source(by_source_offsets.back());
    {
        std::vector<std::uint64_t> fill(by_source_offsets.begin(), by_source_offsets.end() - 1);
        for (std::size_t gi = 0; gi < group_end; ++gi)
            if (gives_edges[gi]) by_source[fill[groups[gi].source]++] = gi;
    }
    links.run_sources.resize(links.run_offsets.back());
    {
        std::vector<std::uint64_t> fill(links.run_offsets.begin(), links.run_offsets.end() - 1);
        for (std::size_t s = 0; s < n; ++s)
            for (std::uint64_t b = by_source_offsets[s]; b < by_source_offsets[s + 1]; ++b)
                links.run_sources[fill[run_of(by_source[b])]++] = static_cast<std::uint32_t>(s);
    }

    // Each node draws from the runs of the lists it is in, with its copy
    // count there, and from the cut group's run with its count in the kept entries.
    std::vector<std::uint32_t> cut_copies;
    if (cut.cut) {
        cut_copies.assign(n, 0);
        for (std::uint64_t k = rt.offsets[groups[cut.whole_groups].list]; k < cut.cut_end; ++k) ++cut_copies[rt.entries[k]];
    }
    auto runs_nonempty = [&](std::uint32_t run) { return links.run_offsets[run] < links.run_offsets[run + 1]; };
    links.draw_offsets.assign(n + 1, 0);
    for (std::size_t t = 0; t < n; ++t) {
        std::uint64_t count = 0;
        for (std::uint64_t m = ms.offsets[t]; m < ms.ends[t]; ++m) count += runs_nonempty(ms.lists[m].run);
        if (cut.cut && cut_copies[t] > 0 && runs_nonempty(lists)) ++count;
        links.draw_offsets[t + 1] = links.draw_offsets[t] + count;
    }
    links.draws.resize(links.draw_offsets.back());
    for (std::size_t t = 0; t < n; ++t) {
        std::uint64_t at = links.draw_offsets[t];
        for (std::uint64_t m = ms.offsets[t]; m < ms.ends[t]; ++m)
            if (runs_nonempty(ms.lists[m].run)) links.draws[at++] = ms.lists[m];
        if (cut.cut && cut_copies[t] > 0 && runs_nonempty(lists)) links.draws[at++] = {lists, cut_copies[t]};
    }
}

}  // namespace

std::string_view path_stem(std::string_view relative_path) {
    for (std::string_view suffix : kSourceFileSuffixes) {
        if (relative_path.ends_with(suffix)) return relative_path.substr(0, relative_path.size() - suffix.size());
    }
    return relative_path;
}

SymbolGraph build_symbol_graph(const model::Repository& repo, std::uint64_t edge_limit) {
    SymbolGraph g;
    add_nodes(repo, g);
    const ReferenceTargets rt = collect_reference_targets(repo, g);
    const std::vector<EdgeGroup> groups = collect_edge_groups(repo, g, rt);
    build_incoming_links(g.nodes.size(), rt, groups, std::min(edge_limit, kMaxSymbolEdges), g.links);
    return g;
}

IncomingLinks links_from_lists(const std::vector<std::vector<std::uint32_t>>& lists) {
    IncomingLinks links;
    const std::size_t n = lists.size();
    links.out_degree.assign(n, 0);
    links.run_offsets.assign(n + 1, 0);
    links.draw_offsets.assign(n + 1, 0);
    for (std::size_t t = 0; t < n; ++t) {
        for (const std::uint32_t s : lists[t]) {
            if (s >= n) continue;
            links.run_sources.push_back(s);
            if (s != t) {
                ++links.out_degree[s];
                ++links.edges;
            }
        }
        links.run_offsets[t + 1] = links.run_sources.size();
        links.draws.push_back({static_cast<std::uint32_t>(t), 1});
        links.draw_offsets[t + 1] = links.draws.size();
    }
    return links;
}

}  // namespace tarvelline::repomap
