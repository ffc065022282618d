/*
 * Takes a file's records from an earlier build instead of parsing the file again, and takes the
 * earlier dependency graph instead of building it again. The constructor pairs each file of the
 * loaded index with a cache entry of the same content hash and language. reuse checks that pair's
 * symbol range, parent links and derivation positions, and renumbers the symbols from zero. It
 * keeps the result only when the recomputed entry digest matches the cached one. graph_built_from
 * returns nothing until offer_graph has given it a directory and stamp.
 */
#include "index/builder/prior_build.hpp"

#include <span>
#include <string_view>

#include "codec/writer.hpp"
#include "index/record_codec.hpp"
#include "index/storage.hpp"

namespace tarvelline::index {
namespace {

// Whether every symbol position the derivations name is one of the file's
// `symbols` symbols, and every import binding names one of its `imports`.
bool positions_in_range(const FileDerivations& derived, std::size_t symbols, std::span<const Import> imports) {
    for (const SymbolCalls& entry : derived.calls) {
        if (entry.caller >= symbols) return false;
    }
    for (const auto& [symbol, word] : derived.references.uses) {
        if (symbol >= symbols || word >= derived.references.words.size()) return false;
    }
    for (const SymbolQualifiers& entry : derived.qualifiers) {
        // modules_of takes the last `modules` names as a subspan, so the count may not exceed
        // names.size().
        if (entry.symbol >= symbols || entry.modules > entry.names.size()) return false;
    }
    for (const std::uint32_t symbol : derived.trait_opened) {
        if (symbol >= symbols) return false;
    }
    for (const std::uint32_t symbol : derived.c_linkage) {
        if (symbol >= symbols) return false;
    }
    for (const MemberObjectScope& entry : derived.object_scopes) {
        if (entry.symbol >= symbols) return false;
    }
    for (const PartialType& type : derived.partial_types) {
        if (type.symbol >= symbols) return false;
    }
    for (const ImportBinding& binding : derived.import_names.bindings) {
        if (binding.import >= imports.size()) return false;
        // kWholeModule binds the module itself and has no item position to check.
        if (binding.item != ImportBinding::kWholeModule && binding.item >= imports[binding.import].items.size()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t PriorBuild::KeyHash::operator()(const Key& key) const {
    // Keyed: the hashes come from a stored index.bin, which a repository may
    // plant with colliding values.
    const std::string_view bytes(reinterpret_cast<const char*>(key.content_hash.data()), key.content_hash.size());
    // The language is mixed in so that one text indexed as two languages gives two keys.
    return KeyedTextHash{}(bytes) ^ static_cast<std::size_t>(key.language);
}

PriorBuild::PriorBuild(const SymbolIndex& index, std::vector<CachedFile> cache)
    : index_(index), cache_(std::move(cache)) {
    std::unordered_map<Key, std::size_t, KeyHash> entries;
    for (std::size_t i = 0; i < cache_.size(); ++i) {
        // try_emplace keeps the first cache entry of a key; later duplicates are ignored, and
        // likewise for index files below.
        entries.try_emplace(Key{cache_[i].content_hash, cache_[i].language}, i);
    }
    for (std::uint32_t f = 0; f < index_.files.size(); ++f) {
        const IndexFile& file = index_.files[f];
        const Key key{file.content_hash, file.language};
        const auto entry = entries.find(key);
        if (entry != entries.end()) sources_.try_emplace(key, Source{f, entry->second});
    }
}

std::optional<IndexedFileData> PriorBuild::reuse(const ContentHash& content_hash, IndexLanguage language) const {
    const auto found = sources_.find(Key{content_hash, language});
    if (found == sources_.end()) return std::nullopt;
    const IndexFile& file = index_.files[found->second.file];
    const CachedFile& entry = cache_[found->second.entry];
    const std::uint32_t start = file.symbols_start;
    const std::uint32_t end = file.symbols_end;
    // A file whose stored id differs from its position, or whose range is reversed or runs past
    // the symbol table, is not taken.
    if (file.id != found->second.file || start > end || end > index_.symbols.size()) return std::nullopt;
    if (!positions_in_range(entry.derived, end - start, file.imports)) return std::nullopt;

    IndexedFileData data;
    data.language = language;
    data.content_hash = content_hash;
    data.lines = file.lines;
    data.tokens = file.tokens;
    data.imports = file.imports;
    data.symbols.reserve(end - start);
    for (std::uint32_t id = start; id < end; ++id) {
        const IndexSymbol& stored = index_.symbols[id];
        if (stored.id != id || stored.file_id != file.id) return std::nullopt;
        // A parent outside the file's own range could not be rebased into this list.
        if (stored.parent && (*stored.parent < start || *stored.parent >= end)) return std::nullopt;
        IndexSymbol symbol = stored;
        // Ids and parents become positions in the file, as a parse gives them: with start 40,
        // stored id 43 and parent 42 become 3 and 2.
        symbol.id = id - start;
        symbol.file_id = 0;
        if (symbol.parent) *symbol.parent -= start;
        data.symbols.push_back(std::move(symbol));
    }
    data.derived = entry.derived;
    const FileDigests digests = file_digests(data);
    // The digest covers the rebuilt symbols together with the cached derivations, so any
    // disagreement between index.bin and the cache rejects the file.
    if (digests.entry != entry.digest) return std::nullopt;
    data.entry_digest = entry.digest;
    data.graph_digest = digests.graph;
    return data;
}

void PriorBuild::offer_graph(const GraphStamp& stamp, std::string state_dir) {
    graph_stamp_ = stamp;
    graph_dir_ = std::move(state_dir);
}

std::optional<DepGraph> PriorBuild::graph_built_from(const ContentHash& inputs) const {
    // A cache without a stamp holds zeros, which no digest equals.
    if (graph_dir_.empty() || inputs == ContentHash{} || inputs != graph_stamp_.inputs) return std::nullopt;
    // graph.bin is read only after the stamp matches, so a build with other inputs never loads it.
    auto graph = load_dep_graph(graph_dir_);
    if (!graph) return std::nullopt;
    // The encoding is canonical: the graph that was written encodes to the same bytes.
    codec::Writer out;
    encode_dep_graph(out, graph.value());
    if (blake3_digest(out.pending()) != graph_stamp_.graph) return std::nullopt;
    return std::move(graph).value();
}

}  // namespace tarvelline::index
