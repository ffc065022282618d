#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/symbol.hpp"

namespace tarvelline::embedding {

// What an embedding chunk holds. The names are what location keys, the
// manifest comparison and the chunk dicts show.
enum class EmbedChunkKind : std::uint8_t {
    Function, Method, Class, Struct, Enum, Interface, Trait, Module, Constant, Variable,
    Imports, TopLevel, FunctionPart,
};
inline constexpr std::size_t kEmbedChunkKindCount = 13;

// "function", "method", ..., "imports", "top_level", "function_part".
std::string_view embed_chunk_kind_name(EmbedChunkKind kind);

// The kind that a whole-symbol chunk of `kind` gets: Macro counts as a
// function, TypeAlias as a struct, Import and Export as imports.
EmbedChunkKind chunk_kind_of_symbol(model::SymbolKind kind);

// Where a chunk's text comes from.
struct ChunkSource {
    std::string file;                             // relative to the root, '/'-separated
    std::pair<std::uint32_t, std::uint32_t> lines{0, 0};  // 1-based, inclusive
    std::string symbol;                           // "<name>_part<k>" on parts, "<top_level>" for the rest of a file
    std::optional<std::string> fqn;               // absent on parts and on the top-level chunk
    std::string language;                         // display name, or "unknown"
    std::optional<std::string> parent;            // enclosing type; on a part, the split symbol's name
    model::Visibility visibility = model::Visibility::Public;
    bool is_test = false;
};

// What is known around a chunk's text.
struct ChunkContext {
    std::optional<std::string> docstring;
    std::vector<std::string> comments;   // never filled; carried for the record's shape
    std::optional<std::string> signature;
    std::vector<std::string> calls;      // in the extractor's order
    std::vector<std::string> called_by;  // filled by the pipeline, ascending bytewise
    std::vector<std::string> imports;    // never filled; carried for the record's shape
    std::vector<std::string> tags;       // semantic tags of the symbol
};

// The place of one part among the kept parts of a split symbol.
struct ChunkPart {
    std::uint32_t part = 0;          // 1-based
    std::uint32_t of = 0;
    std::string parent_id;           // id of the whole symbol text that was split
    std::string parent_signature;    // empty when the symbol has none
};

// One embedding chunk. `id` is "ec_" and the first 32 hex digits of
// `full_hash`, the BLAKE3 hash of the normalised `content` (hasher.hpp);
// `content` itself is never normalised.
struct EmbedChunk {
    std::string id;
    std::string full_hash;
    std::string content;
    std::uint32_t tokens = 0;
    EmbedChunkKind kind = EmbedChunkKind::Function;
    ChunkSource source;
    ChunkContext context;
    std::optional<ChunkPart> part;  // present exactly on function_part chunks
};

// file + "::" + symbol + "::" + kind name: the chunk's key in the manifest and
// in the comparison with the previous run. No lines, no parent, so two
// same-named symbols of one kind in one file share a key.
std::string location_key(const EmbedChunk& chunk);

}  // namespace tarvelline::embedding
