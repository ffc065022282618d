/*
 * Sorts the run's chunks by manifest key and merges them against the manifest entries in one walk,
 * placing every key in added, modified, removed or unchanged.
 */
#include "embedding/chunk_diff.hpp"

#include <algorithm>
#include <numeric>

#include "embedding/manifest_keys.hpp"

namespace tarvelline::embedding {

ChunkDiff diff_embed_chunks(const EmbedManifest& manifest, std::span<const EmbedChunk> chunks) {
    const std::vector<std::string> keys = manifest_keys(chunks);
    std::vector<std::size_t> order(chunks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted instead of chunks, so no chunk is copied before it is known to be added
    // or modified.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    // Both sides are in ascending key order: one merge walk settles every key.
    ChunkDiff diff;
    auto next = order.begin();
    for (const auto& [key, entry] : manifest.chunks) {
        for (; next != order.end() && keys[*next] < key; ++next) diff.added.push_back(chunks[*next]);
        if (next == order.end() || keys[*next] != key) {
            diff.removed.push_back(RemovedChunk{entry.id, key});
            continue;
        }
        const EmbedChunk& chunk = chunks[*next++];
        if (chunk.id == entry.id) {
            diff.unchanged.push_back(entry.id);
        } else {
            diff.modified.push_back(ModifiedChunk{entry.id, chunk});
        }
    }
    // Manifest keys {a, c} against chunk keys {b, c, d}: a is removed, b is added before c is
    // compared, and d is added here.
    for (; next != order.end(); ++next) diff.added.push_back(chunks[*next]);

    diff.summary = DiffSummary{diff.added.size(), diff.modified.size(), diff.removed.size(), diff.unchanged.size(),
                               chunks.size()};
    return diff;
}

}  // namespace tarvelline::embedding
