#include "embedding/manifest_update.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "embedding/manifest_keys.hpp"

namespace tarvelline::embedding {
namespace {

// The first chunk with two different full hashes under one id, in run order.
std::optional<EmbedError> find_hash_collision(std::span<const EmbedChunk> chunks) {
    std::unordered_map<std::string_view, std::string_view> hash_of_id;
    hash_of_id.reserve(chunks.size());
    for (const EmbedChunk& chunk : chunks) {
        const auto [it, inserted] = hash_of_id.try_emplace(chunk.id, chunk.full_hash);
        if (!inserted && it->second != chunk.full_hash) {
            return EmbedError{EmbedError::HashCollision{chunk.id, std::string(it->second), chunk.full_hash}};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<EmbedError> update_manifest_chunks(EmbedManifest& manifest, std::span<const EmbedChunk> chunks) {
    manifest.chunks.clear();
    if (auto collision = find_hash_collision(chunks)) return collision;

    std::vector<std::string> keys = manifest_keys(chunks);
    std::vector<std::size_t> order(chunks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    // Keys are unique and arrive in ascending order, so every insert lands at the end.
    for (const std::size_t i : order) {
        const EmbedChunk& chunk = chunks[i];
        manifest.chunks.emplace_hint(manifest.chunks.end(), std::move(keys[i]),
                                     ManifestEntry{chunk.id, chunk.full_hash, chunk.tokens, chunk.source.lines});
    }
    return std::nullopt;
}

}  // namespace tarvelline::embedding
