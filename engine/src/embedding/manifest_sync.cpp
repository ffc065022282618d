/*
 * Runs the manifest part of one embedding pass: it reads the previous manifest, compares the
 * chunks with it, replaces its entries and writes it back.
 */
#include "embedding/manifest_sync.hpp"

#include "embedding/manifest_file.hpp"
#include "embedding/manifest_update.hpp"

namespace tarvelline::embedding {

EmbedResult<std::optional<ChunkDiff>> sync_embed_manifest(std::span<const EmbedChunk> chunks,
                                                           std::string_view manifest_path, std::string_view repo_path,
                                                           const EmbedSettings& settings) {
    auto previous = read_embed_manifest(manifest_path);
    if (!previous) return std::move(previous).error();

    std::optional<ChunkDiff> diff;
    EmbedManifest manifest;
    if (previous.value()) {
        // The comparison is taken before the move below, while the previous manifest still holds
        // its old entries.
        diff = diff_embed_chunks(*previous.value(), chunks);
        manifest = std::move(*previous.value());
    } else {
        manifest = new_embed_manifest(std::string(repo_path), settings);
    }
    // A collision returns here, before any write, so the file on disk stays unchanged.
    if (auto collision = update_manifest_chunks(manifest, chunks)) return std::move(*collision);
    if (auto failure = write_embed_manifest(manifest, manifest_path)) return std::move(*failure);
    return diff;
}

}  // namespace tarvelline::embedding
