#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "embedding/chunk.hpp"
#include "embedding/manifest.hpp"

namespace tarvelline::embedding {

// A chunk whose key the manifest holds under another id.
struct ModifiedChunk {
    std::string old_id;  // the id recorded in the manifest
    EmbedChunk chunk;    // a copy of the new chunk, with the new id
};

// A manifest entry whose key no chunk of the run has.
struct RemovedChunk {
    std::string id;
    std::string location_key;  // the entry's manifest key
};

struct DiffSummary {
    std::uint64_t added = 0;
    std::uint64_t modified = 0;
    std::uint64_t removed = 0;
    std::uint64_t unchanged = 0;
    std::uint64_t total = 0;  // chunks handed in
};

// The comparison of a run with the previous manifest. Every list is in
// ascending bytewise order of the manifest keys.
struct ChunkDiff {
    std::vector<EmbedChunk> added;
    std::vector<ModifiedChunk> modified;
    std::vector<RemovedChunk> removed;
    std::vector<std::string> unchanged;  // ids of the unchanged chunks
    DiffSummary summary;
};

// Compares the run's chunks with the manifest's entries by manifest key
// (manifest_keys.hpp), looking at the ids only: a key missing from the manifest
// is added, a key with another id modified, an entry whose key no chunk has
// removed, an equal id unchanged. Since every chunk has its own key, added +
// modified + unchanged equals the number of chunks. Changes neither input;
// only added and modified chunks are copied. Never fails.
ChunkDiff diff_embed_chunks(const EmbedManifest& manifest, std::span<const EmbedChunk> chunks);

}  // namespace tarvelline::embedding
