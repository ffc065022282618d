/*
 * Assembles the repository map. It first ranks symbols and picks the key ones, then builds the
 * module graph, then the file index from the model, the budget and the key-symbol count, then a
 * text summary and a token estimate. The ranking lives in an inner block, so the symbol graph is
 * destroyed before the later steps run. The summary reads only the chosen key symbols and the
 * repository metadata.
 */
#include "repomap/repo_map.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "repomap/file_index.hpp"
#include "repomap/key_symbols.hpp"
#include "repomap/module_graph.hpp"
#include "repomap/rank.hpp"

namespace tarvelline::repomap {

namespace {

constexpr std::size_t kSummaryModules = 3;

// Gives three lines, for example "Repository: x (12 files, 340 lines)", then the first listed
// language or "unknown", then up to three distinct modules in key-symbol order.
std::string summary_text(const model::Repository& repo, const std::vector<RankedSymbol>& key_symbols) {
    const auto& meta = repo.metadata;
    std::string s = "Repository: ";
    s.append(repo.name).append(" (").append(std::to_string(meta.total_files)).append(" files, ");
    s.append(std::to_string(meta.total_lines)).append(" lines)\nPrimary language: ");
    s.append(meta.languages.empty() ? std::string_view("unknown") : std::string_view(meta.languages.front().language));
    s.append("\nKey modules: ");
    std::vector<std::string_view> modules;
    for (const auto& k : key_symbols) {
        // Stops after the third distinct module, and a repeated module is skipped, so "src/a.cpp"
        // and "src/b.cpp" count once.
        if (modules.size() == kSummaryModules) break;
        const std::string_view m = module_of_path(k.file);
        if (std::find(modules.begin(), modules.end(), m) == modules.end()) modules.push_back(m);
    }
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (i) s.append(", ");
        s.append(modules[i]);
    }
    return s;
}

// Summed in 64 bits and clamped, so a huge symbol or entry count cannot wrap the uint32 result.
std::uint32_t map_token_estimate(std::size_t key_symbols, std::size_t index_entries) {
    const std::uint64_t total = std::uint64_t{kKeySymbolTokens} * key_symbols +
                                std::uint64_t{kFileIndexEntryTokens} * index_entries + kMapBaseTokens;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::uint64_t key_symbol_limit(const RepoMapOptions& options) {
    if (options.max_symbols) return *options.max_symbols;
    // A budget of 2000 gives 100, a budget of 60 gives 5 (raised from 3), and 20000 gives 500 (cut
    // from 1000).
    return std::clamp<std::uint64_t>(options.map_budget / 20, 5, 500);
}

RepoMap build_repo_map(const RepoMapOptions& options, const model::Repository& repo, RankExecution execution) {
    RepoMap map;
    {
        const SymbolRanking ranking = rank_symbols(repo, execution);
        map.key_symbols = select_key_symbols(repo, ranking, key_symbol_limit(options));
    }
    map.module_graph = build_module_graph(repo, options.model);
    map.file_index = build_file_index(repo, options.model, options.map_budget, map.key_symbols.size());
    map.summary = summary_text(repo, map.key_symbols);
    map.token_count = map_token_estimate(map.key_symbols.size(), map.file_index.size());
    return map;
}

}  // namespace tarvelline::repomap
