/*
 * Writes a build's graph inputs with the codec writer and hashes the bytes with BLAKE3, giving one
 * digest for everything the graph is derived from.
 */
#include "index/builder/graph_inputs.hpp"

#include <string_view>

#include "codec/writer.hpp"
#include "index/builder/parse_files.hpp"

namespace tarvelline::index {

namespace {

std::string_view bytes_of(const ContentHash& hash) {
    return {reinterpret_cast<const char*>(hash.data()), hash.size()};
}

}  // namespace

std::optional<ContentHash> graph_inputs_digest(const SymbolIndex& index,
                                               std::span<const std::optional<ContentHash>> graph_digests,
                                               std::span<const ImportMarker> markers) {
    // Without one digest slot per file, the files cannot be matched to their digests, so no digest
    // is given.
    if (graph_digests.size() != index.files.size()) return std::nullopt;
    codec::Writer out;
    // A count comes before each list, so the bytes where the file list ends and the marker list
    // begins are never ambiguous.
    out.uint(index.files.size());
    for (std::size_t f = 0; f < index.files.size(); ++f) {
        if (!graph_digests[f]) return std::nullopt;
        const IndexFile& file = index.files[f];
        out.text(file.path);
        out.uint(static_cast<std::uint32_t>(file.language));
        out.raw(bytes_of(*graph_digests[f]));
    }
    out.uint(markers.size());
    for (const ImportMarker& marker : markers) {
        out.text(marker.path);
        out.text(marker.text);
    }
    return blake3_digest(out.pending());
}

}  // namespace tarvelline::index
