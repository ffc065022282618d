#pragma once
#include <optional>
#include <span>

#include "embedding/chunk.hpp"
#include "embedding/embed_error.hpp"
#include "embedding/manifest.hpp"

namespace tarvelline::embedding {

// Replaces every entry of `manifest` with one per chunk of the run, under the
// chunk's manifest key (manifest_keys.hpp): its id, full hash, tokens and
// lines. Nothing else of the manifest changes. Two chunks with one id but
// different full hashes give HashCollision{id, the first chunk's hash, the
// later chunk's hash}; the manifest is then left without entries, and the
// caller must not write it.
std::optional<EmbedError> update_manifest_chunks(EmbedManifest& manifest, std::span<const EmbedChunk> chunks);

}  // namespace tarvelline::embedding
