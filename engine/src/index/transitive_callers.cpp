#include "index/transitive_callers.hpp"

#include <deque>

#include "index/symbols_named.hpp"
#include "index/ordered_ids.hpp"
#include "index/symbol_result.hpp"

namespace tarvelline::index {
namespace {

// A chain is kept as links back to the chain it extends, so queueing a caller
// copies nothing; the names are written out once, for the results.
struct ChainLink {
    std::uint32_t symbol;   // position of the symbol that this link names
    std::uint32_t rest;     // the link it extends, or kNoLink at a named symbol
};
constexpr std::uint32_t kNoLink = UINT32_MAX;

struct Pending {
    std::uint32_t symbol;
    std::uint32_t depth;
    std::uint32_t chain;  // link of this symbol
};

}  // namespace

std::vector<TransitiveCaller> query_transitive_callers(const SymbolIndex& index, const EdgeTargetsIndex& called_by,
                                                       std::string_view name, std::uint32_t max_depth,
                                                       std::uint64_t max_results, const SymbolNameTable* names) {
    std::vector<TransitiveCaller> out;
    if (max_depth == 0) return out;
    const std::size_t count = index.symbols.size();
    OrderedIds visited(count);  // by stored id, as the edges name symbols
    std::vector<ChainLink> links;
    std::vector<std::uint32_t> result_links;  // the chain of each result
    std::deque<Pending> queue;

    for (const IndexSymbol* start : symbols_named(index, name, names)) {
        const auto position = static_cast<std::uint32_t>(start - index.symbols.data());
        visited.insert(start->id);
        links.push_back({position, kNoLink});
        queue.push_back({start->id, 0, static_cast<std::uint32_t>(links.size() - 1)});
    }
    while (!queue.empty()) {
        const Pending entry = queue.front();
        queue.pop_front();
        if (out.size() >= max_results) break;
        for (const std::uint32_t c : called_by.targets(entry.symbol)) {
            if (!visited.insert(c) || c >= count) continue;
            const IndexSymbol& caller = index.symbols[c];
            links.push_back({c, entry.chain});
            const auto link = static_cast<std::uint32_t>(links.size() - 1);
            TransitiveCaller& result = out.emplace_back();
            result.name = caller.name;
            result.kind = index_kind_name(caller.kind);
            result.file = file_path_of(index.files, caller.file_id);
            result.line = caller.span.start_line;
            result.depth = entry.depth + 1;
            result_links.push_back(link);
            if (entry.depth + 1 < max_depth) queue.push_back({c, entry.depth + 1, link});
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::vector<std::string>& path = out[i].call_path;
        path.reserve(std::size_t{out[i].depth} + 1);
        for (std::uint32_t link = result_links[i]; link != kNoLink; link = links[link].rest) {
            path.push_back(index.symbols[links[link].symbol].name);
        }
    }
    return out;
}

}  // namespace tarvelline::index
