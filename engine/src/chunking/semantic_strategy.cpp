/*
 * Walks the files sorted by path and grows a group until the next file would exceed max_tokens. A
 * group also closes when the top directory changes after the group has passed half the budget.
 * Each closed group becomes a chunk, and a small last file is carried into the next group as
 * overlap.
 */
#include "chunking/semantic_strategy.hpp"

#include <algorithm>
#include <optional>

#include "chunking/chunk_builders.hpp"

namespace tarvelline::chunking {

std::vector<Chunk> chunk_semantic(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    std::vector<const model::RepoFile*> sorted;
    sorted.reserve(files.size());
    for (const model::RepoFile& f : files) sorted.push_back(&f);
    std::stable_sort(sorted.begin(), sorted.end(), [](const model::RepoFile* a, const model::RepoFile* b) {
        return a->relative_path < b->relative_path;
    });

    const std::uint32_t half = config.max_tokens / 2;
    std::vector<Chunk> chunks;
    std::vector<const model::RepoFile*> group;
    std::uint32_t sum = 0;
    std::optional<std::string_view> previous_top;
    for (const model::RepoFile* f : sorted) {
        const std::uint32_t t = model_token_count(*f, config.model);
        const std::string_view top = top_directory(f->relative_path);
        const bool over_budget = !fits_budget(sum, t, config.max_tokens);
        // With max_tokens 1000, half is 500: a directory change closes a group holding 600 tokens
        // but not one holding 400.
        const bool directory_break = previous_top && *previous_top != top && sum > half;
        if (!group.empty() && (over_budget || directory_break)) {
            chunks.push_back(make_chunk_from_files(config.model, chunks.size(), group, sum));
            const model::RepoFile* last = group.back();
            const std::uint32_t last_tokens = model_token_count(*last, config.model);
            group.clear();
            sum = 0;
            // The carried file's count seeds the new sum, so the next file's budget check includes
            // it; with overlap_tokens 0 nothing is ever carried.
            if (last_tokens < config.overlap_tokens) {
                group.push_back(last);
                sum = last_tokens;
            }
        }
        group.push_back(f);
        sum = add_tokens(sum, t);
        previous_top = top;
    }
    if (!group.empty()) chunks.push_back(make_chunk_from_files(config.model, chunks.size(), group, sum));
    return chunks;
}

}  // namespace tarvelline::chunking
