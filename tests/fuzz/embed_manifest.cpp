// The embedding manifest reader over a file's bytes, with all of its checks
// (decoding, trailing bytes, version, checksum, stored settings). Checks,
// beyond the sanitizers:
//   - every failure has a message;
//   - a manifest that passes encodes to bytes that pass again and decode to
//     the same record, with the same checksum;
//   - comparing a run with it and replacing its entries stay within its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "embedding/chunk_diff.hpp"
#include "embedding/manifest_checksum.hpp"
#include "embedding/manifest_codec.hpp"
#include "embedding/manifest_file.hpp"
#include "embedding/manifest_update.hpp"

using namespace tarvelline::embedding;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A run of function chunks under the manifest's "<file>::<symbol>::function"
// keys, every other one with its text changed, so the comparison meets
// unchanged, modified and removed entries.
std::vector<EmbedChunk> run_like(const EmbedManifest& manifest) {
    constexpr std::string_view kSuffix = "::function";
    std::vector<EmbedChunk> chunks;
    for (const auto& [key, entry] : manifest.chunks) {
        if (chunks.size() == 16) break;
        if (!key.ends_with(kSuffix)) continue;
        const std::string_view head = std::string_view(key).substr(0, key.size() - kSuffix.size());
        const std::size_t split = head.rfind("::");
        if (split == std::string_view::npos) continue;
        EmbedChunk chunk;
        chunk.id = chunks.size() % 2 == 0 ? entry.id : entry.id + "x";
        chunk.full_hash = entry.full_hash;
        chunk.source.file = head.substr(0, split);
        chunk.source.symbol = head.substr(split + 2);
        chunk.source.lines = entry.lines;
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = parse_embed_manifest(bytes, "fuzz.bin");
    if (!parsed) {
        check(!parsed.error().message().empty());
        return 0;
    }
    const EmbedManifest& manifest = parsed.value();
    const std::string again = encode_embed_manifest(manifest);
    const auto reparsed = parse_embed_manifest(again, "fuzz.bin");
    check(reparsed.ok());
    check(reparsed.value() == manifest);
    check(manifest_checksum(reparsed.value()) == manifest_checksum(manifest));

    const std::vector<EmbedChunk> chunks = run_like(manifest);
    const ChunkDiff diff = diff_embed_chunks(manifest, chunks);
    check(diff.summary.added + diff.summary.modified + diff.summary.unchanged == chunks.size());
    check(diff.summary.removed + diff.summary.modified + diff.summary.unchanged == manifest.chunks.size());
    EmbedManifest updated = manifest;
    if (!update_manifest_chunks(updated, chunks)) check(updated.chunks.size() == chunks.size());
    return 0;
}
