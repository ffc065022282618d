#pragma once
#include <optional>
#include <span>
#include <string_view>

#include "embedding/chunk.hpp"
#include "embedding/chunk_diff.hpp"
#include "embedding/embed_error.hpp"
#include "embedding/settings.hpp"

namespace tarvelline::embedding {

// The manifest steps of one embedding run, after its chunks are made:
//   1. read the manifest at `manifest_path` (manifest_file.hpp); its errors end
//      the run and the file stays as it was;
//   2. when there was one, compare the chunks with it (chunk_diff.hpp);
//   3. take the manifest read (keeping its version, repo_path, commit_hash and
//      stored settings) or a new one for `repo_path` and `settings`, replace
//      its entries with the chunks' (HashCollision ends the run unwritten);
//   4. write it (published by rename).
// Gives the comparison, or nullopt on a first run (no manifest found).
EmbedResult<std::optional<ChunkDiff>> sync_embed_manifest(std::span<const EmbedChunk> chunks,
                                                           std::string_view manifest_path, std::string_view repo_path,
                                                           const EmbedSettings& settings);

}  // namespace tarvelline::embedding
