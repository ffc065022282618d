/*
 * Scores each file path by substring rules and averages the scores per chunk. It then reorders the
 * chunks by that average, using a stable sort over an index permutation that apply_order applies.
 */
#include "chunking/priority_order.hpp"

#include <algorithm>
#include <numeric>

#include "importance/stable_order.hpp"
#include "text/unicode_case.hpp"

namespace tarvelline::chunking {

double path_priority_score(std::string_view path) {
    const std::string p = text::to_lower_full(path);
    const auto has = [&](std::string_view s) { return p.find(s) != std::string::npos; };
    const bool source_dir = has("src/") || has("lib/");
    // Matches are substrings anywhere in the lowered path, so "lib/mapping.rs" counts as holding
    // "app" and scores 1.0.
    if (source_dir && (has("main") || has("index") || has("app"))) return 1.0;
    if (source_dir) return 0.8;
    if (p.ends_with(".json") || p.ends_with(".yaml") || p.ends_with(".toml")) return 0.6;
    if (has("test") || has("spec")) return 0.3;
    if (has("doc") || p.ends_with(".md")) return 0.2;
    return 0.5;
}

std::vector<double> chunk_priority_scores(const std::vector<Chunk>& chunks) {
    std::vector<double> scores;
    scores.reserve(chunks.size());
    for (const Chunk& c : chunks) {
        double sum = 0.0;
        for (const ChunkFile& f : c.files) sum += path_priority_score(f.path);
        scores.push_back(c.files.empty() ? 0.0 : sum / static_cast<double>(c.files.size()));
    }
    return scores;
}

void order_chunks_by_priority(std::vector<Chunk>& chunks) {
    if (chunks.size() < 2) return;
    const std::vector<double> scores = chunk_priority_scores(chunks);
    std::vector<std::size_t> order(chunks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorting indexes rather than chunks keeps each score tied to its chunk, and the stable sort
    // keeps equal-score chunks in their prior order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    importance::apply_order(chunks, order);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // After reordering, each index must equal the chunk's new position.
        chunks[i].index = i;
        chunks[i].total = chunks.size();
    }
}

}  // namespace tarvelline::chunking
