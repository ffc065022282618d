/*
 * Maps parser symbol kinds onto embedding chunk kinds and turns a chunk's kind and source into its
 * printable name and location key.
 */
#include "embedding/chunk.hpp"

#include <array>

namespace tarvelline::embedding {
namespace {

// Indexed by the enum's numeric value, so the names must stay in the declaration order of
// EmbedChunkKind.
constexpr std::array<std::string_view, kEmbedChunkKindCount> kKindNames = {
    "function", "method",   "class",   "struct",    "enum",      "interface",    "trait",
    "module",   "constant", "variable", "imports", "top_level", "function_part",
};

}  // namespace

// TopLevel has value 11 and gets "top_level".
std::string_view embed_chunk_kind_name(EmbedChunkKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

EmbedChunkKind chunk_kind_of_symbol(model::SymbolKind kind) {
    using S = model::SymbolKind;
    switch (kind) {
        case S::Function:
        case S::Macro: return EmbedChunkKind::Function;
        case S::Method: return EmbedChunkKind::Method;
        case S::Class: return EmbedChunkKind::Class;
        case S::Interface: return EmbedChunkKind::Interface;
        case S::Struct:
        case S::TypeAlias: return EmbedChunkKind::Struct;
        case S::Enum: return EmbedChunkKind::Enum;
        case S::Constant: return EmbedChunkKind::Constant;
        case S::Variable: return EmbedChunkKind::Variable;
        case S::Import:
        case S::Export: return EmbedChunkKind::Imports;
        case S::Module: return EmbedChunkKind::Module;
        case S::Trait: return EmbedChunkKind::Trait;
    }
    // Reached only when kind holds a value that no case lists.
    return EmbedChunkKind::Function;
}

// For file "src/a.rs", symbol "parse" and kind Function the key is "src/a.rs::parse::function";
// the extra 4 reserved bytes are the two separators.
std::string location_key(const EmbedChunk& chunk) {
    const std::string_view kind = embed_chunk_kind_name(chunk.kind);
    std::string key;
    key.reserve(chunk.source.file.size() + chunk.source.symbol.size() + kind.size() + 4);
    key.append(chunk.source.file).append("::").append(chunk.source.symbol).append("::").append(kind);
    return key;
}

}  // namespace tarvelline::embedding
