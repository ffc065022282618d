#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/reader.hpp"
#include "codec/writer.hpp"
#include "index/builder/file_derivations.hpp"
#include "index/store_error.hpp"
#include "index/types.hpp"

// file_cache.bin in the state directory: per file text, what the graph needs
// of it that index.bin does not hold (file_derivations.hpp), so that a later
// build can take an unchanged file from index.bin and this cache instead of
// parsing it again. Every build writes it after meta.json; a build that
// reuses files reads it. It serves only the build that wrote it: a cache that
// is missing, damaged, or written by another build of this library (another
// build identity, system/build_identity.hpp) is ignored as a whole, and an
// entry whose digest does not match the records index.bin holds for the same
// text is ignored alone, so the files are parsed again.
//
// Layout, in the compact encoding (codec/writer.hpp):
//   8 bytes     "TVFCACHE"
//   uint        layout version, 10
//   text        build identity of the writer
//   32 bytes    graph inputs digest (GraphStamp) of the build that wrote it
//   32 bytes    BLAKE3 of the graph.bin that build wrote
//   list        entries, one per distinct (content hash, language):
//     32 bytes    content hash of the text
//     uint        language (IndexLanguage position)
//     32 bytes    digest (file_entry_digest) of the file's records and derivations
//     list        calls: uint symbol position, list of callees: name text,
//                 uint ways (bit 0 bare, 1 on a receiver, 2 a built-in,
//                 3 on a receiver the receiver texts do not hold),
//                 list of receiver texts
//     list        reference words: texts
//     list        reference uses: uint symbol position, uint word position
//     list        qualifiers: uint symbol position, list of name texts, uint
//                 how many of the last names are modules
//     list        import bindings: name text, uint import position, uint
//                 item position (4294967295 for the whole module), text
//                 the exported name bound (empty for a module)
//     text        package name: Go's package clause, Java's package
//                 declaration (dotted)
//     list        Rust functions a trait opens: uint symbol position
//     list        C++ functions with C language linkage: uint symbol position
//     list        JavaScript and TypeScript object properties named by plain
//                 names: object text, key text, value text
//     list        JavaScript and TypeScript functions whose object is defined
//                 inside a function: uint symbol position, uint first and
//                 uint last line of that function, bool whether the object is
//                 a literal a variable declared there holds
//     list        C# types declared partial: uint symbol position, text
//                 full name
namespace tarvelline::index {

struct IndexedFileData;

inline constexpr std::string_view kFileCacheName = "file_cache.bin";
inline constexpr std::string_view kFileCacheMagic = "TVFCACHE";
inline constexpr std::uint32_t kFileCacheLayout = 10;

// What the graph.bin written with a cache was built from (graph_inputs.hpp)
// and the digest of that graph.bin's bytes: a later build whose inputs have
// the same digest may take the graph from a graph.bin with the same bytes
// instead of building it again. Zero when the writer gives none.
struct GraphStamp {
    ContentHash inputs{};
    ContentHash graph{};
};

struct CachedFile {
    ContentHash content_hash{};
    IndexLanguage language = IndexLanguage::Unknown;
    ContentHash digest{};
    FileDerivations derived;
};

// The two digests of one file's records, the same wherever the file falls in
// the index (ids and parents as positions within the file, file ids 0).
struct FileDigests {
    // BLAKE3 over what the graph reads of the file: its language, each
    // import's source and names, each symbol's name, kind, parent and
    // visibility, and its derivations. Lines, spans, signatures, docstrings
    // and the text itself
    // do not count: an edit that leaves these alone leaves the graph alone.
    ContentHash graph{};
    // BLAKE3 over the graph digest, then the file's lines, tokens, imports and
    // symbols in index.bin's encoding: every record a cache entry stands for.
    ContentHash entry{};
};
FileDigests file_digests(const IndexedFileData& data);

// file_digests(data).entry.
ContentHash file_entry_digest(const IndexedFileData& data);

// One entry for each distinct (content hash, language) of `index`'s files
// whose digest is given (the first such file's), in file order.
// `digests` and `derived` are per file of `index`.
void encode_file_cache(codec::Writer& out, std::string_view identity, const SymbolIndex& index,
                       std::span<const std::optional<ContentHash>> digests, std::span<const FileDerivations> derived,
                       const GraphStamp& stamp = {});

// The entries of a cache written under `identity`; a cache of another
// layout or identity fails `in` ("stale file cache") and gives nothing.
// Positions are not checked here. `stamp`, when given, receives the graph stamp.
std::vector<CachedFile> decode_file_cache(codec::Reader& in, std::string_view identity, GraphStamp* stamp = nullptr);

// Publishes file_cache.bin (storage.hpp) stamped with this build's identity;
// does nothing when the library carries no identity.
IndexStoreStatus save_file_cache(const std::string& state_dir, const SymbolIndex& index,
                                 std::span<const std::optional<ContentHash>> digests,
                                 std::span<const FileDerivations> derived, const GraphStamp& stamp = {});

// The entries of file_cache.bin, or nothing when it is missing, damaged,
// stale, not a regular file (a link is not followed), or the library carries
// no identity.
std::optional<std::vector<CachedFile>> load_file_cache(const std::string& state_dir, GraphStamp* stamp = nullptr);

}  // namespace tarvelline::index
