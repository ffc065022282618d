#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/builder/file_derivations.hpp"
#include "index/types.hpp"
#include "model/symbol.hpp"
#include "scanner/walker.hpp"

namespace tarvelline::index {

class PriorBuild;

// What the per-file job learns of one source file.
struct IndexedFileData {
    std::string path;  // below the root, invalid UTF-8 replaced by U+FFFD
    IndexLanguage language = IndexLanguage::Unknown;
    ContentHash content_hash{};  // BLAKE3 of the text
    std::uint32_t lines = 0;   // newlines, plus one for a last line without one
    std::uint32_t tokens = 0;  // bytes / 4
    std::vector<Import> imports;
    // Empty when the language has no grammar or the parse failed. Ids and
    // parents are positions in this list; file_id is left 0.
    std::vector<IndexSymbol> symbols;
    FileDerivations derived;
    // The digest of the records above (file_cache.hpp); absent when the parse
    // failed, so that the file is never taken from the cache: a parse can fail
    // on its processor-time budget, which a later build may not run out of.
    std::optional<ContentHash> entry_digest;
    std::optional<ContentHash> graph_digest;  // FileDigests::graph, absent with entry_digest
};

// The index records of a file's extracted symbols, appended to `data`'s
// symbols, with their calls and qualifiers in its derivations. A member's
// parent is the first symbol of the file with the parent's name and a
// container kind; a parent named by no container is dropped.
void take_symbols(std::vector<model::Symbol>&& extracted, IndexedFileData& data);

// Reads and analyses each walked file (walked from the canonical root, so
// that the reads cannot leave it) on the worker pool, with the index
// build's own per-thread symbol parser. A file whose text (by content hash
// and language) `prior` holds a sound record of is taken from it instead of
// being parsed. The results keep the input order; a file that cannot be read
// or is not valid UTF-8 is missing from them.
std::vector<IndexedFileData> parse_index_files(const std::vector<scanner::WalkedFile>& files,
                                               const PriorBuild* prior = nullptr);

// BLAKE3 of `bytes`: a file's content hash, and the digest of its records.
ContentHash blake3_digest(std::string_view bytes);

// Whether symbols of `kind` can be the parent of another.
bool is_container_kind(IndexSymbolKind kind);

}  // namespace tarvelline::index
