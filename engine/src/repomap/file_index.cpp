/*
 * Builds the file index of the repository map: each file's path, its token count for the given
 * model and its importance word. Files are bucketed so that higher-ranked words come first, with
 * repository order kept within a word, and the list is then cut to the entries the map budget has
 * room for.
 */
#include "repomap/file_index.hpp"

#include <array>
#include <limits>

#include "importance/level.hpp"

namespace tarvelline::repomap {

int importance_rank(std::string_view word) {
    if (word == "critical") return 4;
    if (word == "high") return 3;
    if (word == "normal") return 2;
    return 1;
}

std::vector<FileIndexEntry> build_file_index(const model::Repository& repo, model::TokenModel model,
                                             std::uint32_t map_budget, std::size_t key_symbol_count) {
    // Four ranks: a stable bucket pass is the stable sort by rank.
    std::array<std::vector<FileIndexEntry>, 4> by_rank;
    for (const auto& file : repo.files) {
        const std::string_view word = importance::importance_level(file.importance);
        // Rank 4 goes to bucket 0 and rank 1 to bucket 3, so reading the buckets in array order
        // runs from "critical" down to every unranked word.
        by_rank[4 - importance_rank(word)].push_back(
            FileIndexEntry{file.relative_path, tokens_for_model(file.token_count, model), std::string(word), std::nullopt});
    }
    std::vector<FileIndexEntry> index;
    index.reserve(repo.files.size());
    for (auto& bucket : by_rank)
        for (auto& e : bucket) index.push_back(std::move(e));

    // Both subtractions clamp at zero instead of wrapping. With a budget of 300 and 4 key symbols,
    // the symbols cost 100 and leave 200, and the 100 base leaves 100, so 100 / 10 = 10 entries
    // are kept.
    const std::uint64_t symbols_cost = std::uint64_t{kKeySymbolTokens} * key_symbol_count;
    std::uint64_t remaining = map_budget > symbols_cost ? map_budget - symbols_cost : 0;
    remaining = remaining > kMapBaseTokens ? remaining - kMapBaseTokens : 0;
    if (remaining >= kFileIndexEntryTokens) {
        const std::uint64_t max_entries = remaining / kFileIndexEntryTokens;
        if (index.size() > max_entries) index.resize(static_cast<std::size_t>(max_entries));
    }
    return index;
}

}  // namespace tarvelline::repomap
