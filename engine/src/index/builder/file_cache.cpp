/*
 * Keeps a per-file cache of parse results so a later build can reuse files whose content is
 * unchanged. Each file gets two digests: one over what the graph reads and one over the whole
 * index.bin record. The cache is written under a header of magic, layout, build identity and graph
 * stamp, followed by one entry per distinct content and language. encode_derivations and
 * decode_entry must read and write the same fields in the same order, because the format has no
 * field tags. Saving and loading both do nothing when the build identity is empty.
 */
#include "index/builder/file_cache.hpp"

#include <set>

#include "index/builder/parse_files.hpp"
#include "index/record_codec.hpp"
#include "index/storage.hpp"
#include "system/build_identity.hpp"

namespace tarvelline::index {
namespace {

using codec::Reader;
using codec::Writer;

// How a name is called: bit 0 bare, bit 1 on a receiver, bit 2 a built-in,
// bit 3 on a receiver that the receiver texts do not hold.
constexpr std::uint32_t kCalledBare = 1;
constexpr std::uint32_t kCalledOnReceiver = 2;
constexpr std::uint32_t kCalledBuiltin = 4;
constexpr std::uint32_t kCalledOnOtherReceiver = 8;

// The four flags share one integer, so a callee costs its name, one flag word, a receiver count
// and the receivers; decode_callee tests the same bits back.
void encode_callee(Writer& out, const model::CalledName& callee) {
    out.text(callee.name);
    out.uint((callee.bare ? kCalledBare : 0) | (callee.on_receiver ? kCalledOnReceiver : 0) |
             (callee.builtin ? kCalledBuiltin : 0) | (callee.on_other_receiver ? kCalledOnOtherReceiver : 0));
    out.uint(callee.receivers.size());
    for (const std::string& receiver : callee.receivers) out.text(receiver);
}

// Writes each list as a count followed by its elements. The field order here is the wire order
// that decode_entry follows, and file_digests also hashes this exact byte sequence, so reordering
// fields changes every graph digest.
void encode_derivations(Writer& out, const FileDerivations& derived) {
    out.uint(derived.calls.size());
    for (const SymbolCalls& entry : derived.calls) {
        out.uint(entry.caller);
        out.uint(entry.callees.size());
        for (const model::CalledName& callee : entry.callees) encode_callee(out, callee);
    }
    out.uint(derived.references.words.size());
    for (const std::string& word : derived.references.words) out.text(word);
    out.uint(derived.references.uses.size());
    for (const auto& [symbol, word] : derived.references.uses) {
        out.uint(symbol);
        out.uint(word);
    }
    out.uint(derived.qualifiers.size());
    for (const SymbolQualifiers& entry : derived.qualifiers) {
        out.uint(entry.symbol);
        out.uint(entry.names.size());
        for (const std::string& name : entry.names) out.text(name);
        out.uint(entry.modules);
    }
    out.uint(derived.import_names.bindings.size());
    for (const ImportBinding& binding : derived.import_names.bindings) {
        out.text(binding.name);
        out.uint(binding.import);
        out.uint(binding.item);
        out.text(binding.imported);
    }
    out.text(derived.import_names.package);
    out.uint(derived.trait_opened.size());
    for (const std::uint32_t symbol : derived.trait_opened) out.uint(symbol);
    out.uint(derived.c_linkage.size());
    for (const std::uint32_t symbol : derived.c_linkage) out.uint(symbol);
    out.uint(derived.named_properties.size());
    for (const model::NamedProperty& property : derived.named_properties) {
        out.text(property.object);
        out.text(property.key);
        out.text(property.value);
    }
    out.uint(derived.object_scopes.size());
    for (const MemberObjectScope& entry : derived.object_scopes) {
        out.uint(entry.symbol);
        out.uint(entry.scope.start_line);
        out.uint(entry.scope.end_line);
        out.boolean(entry.scope.local);
    }
    out.uint(derived.partial_types.size());
    for (const PartialType& type : derived.partial_types) {
        out.uint(type.symbol);
        out.text(type.name);
    }
}

// Views the digest's bytes in place as text so they can go through Writer::raw without a copy.
std::string_view hash_bytes(const ContentHash& hash) {
    return {reinterpret_cast<const char*>(hash.data()), hash.size()};
}

// Decodes a list whose elements take at least `min_bytes` each, reserving it whole once its count has passed.
template <class T, class Element>
std::vector<T> decode_list(Reader& in, std::size_t min_bytes, Element element) {
    // The per-element minimum lets the reader reject a count that the remaining bytes could not
    // hold before anything is reserved.
    const std::uint64_t count = in.list_count(min_bytes, /*kept=*/true);
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(count));
    // Stops as soon as the reader fails, so a truncated list yields at most the elements read so
    // far rather than default-filled ones.
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) out.push_back(element(in));
    return out;
}

std::string decode_text(Reader& in) { return in.text(); }

model::CalledName decode_callee(Reader& in) {
    model::CalledName callee;
    callee.name = in.text();
    // Bits outside the four flags are ignored, so a flag word of 9 reads as bare and on another
    // receiver.
    const std::uint32_t ways = in.u32();
    callee.bare = (ways & kCalledBare) != 0;
    callee.on_receiver = (ways & kCalledOnReceiver) != 0;
    callee.builtin = (ways & kCalledBuiltin) != 0;
    callee.on_other_receiver = (ways & kCalledOnOtherReceiver) != 0;
    callee.receivers = decode_list<std::string>(in, 1, decode_text);
    return callee;
}

// Reads content hash, language and entry digest in the order encode_file_cache writes them, then
// the derivations in encode_derivations' order. Each min_bytes below equals that element's number
// of encoded fields; for example, a binding has name, import, item and imported, so its minimum is
// 4.
CachedFile decode_entry(Reader& in) {
    CachedFile entry;
    in.raw(entry.content_hash.data(), entry.content_hash.size());
    // The language is read as a variant bounded by kIndexLanguageCount, so an out-of-range value
    // fails the reader instead of producing an invalid enum.
    entry.language = static_cast<IndexLanguage>(in.variant(kIndexLanguageCount));
    in.raw(entry.digest.data(), entry.digest.size());
    entry.derived.calls = decode_list<SymbolCalls>(in, 2, [](Reader& r) {
        SymbolCalls calls;
        calls.caller = r.u32();
        calls.callees = decode_list<model::CalledName>(r, 3, decode_callee);
        return calls;
    });
    entry.derived.references.words = decode_list<std::string>(in, 1, decode_text);
    entry.derived.references.uses = decode_list<std::pair<std::uint32_t, std::uint32_t>>(in, 2, [](Reader& r) {
        const std::uint32_t symbol = r.u32();
        return std::pair<std::uint32_t, std::uint32_t>(symbol, r.u32());
    });
    entry.derived.qualifiers = decode_list<SymbolQualifiers>(in, 3, [](Reader& r) {
        SymbolQualifiers qualifiers;
        qualifiers.symbol = r.u32();
        qualifiers.names = decode_list<std::string>(r, 1, decode_text);
        qualifiers.modules = r.u32();
        return qualifiers;
    });
    entry.derived.import_names.bindings = decode_list<ImportBinding>(in, 4, [](Reader& r) {
        ImportBinding binding;
        binding.name = r.text();
        binding.import = r.u32();
        binding.item = r.u32();
        binding.imported = r.text();
        return binding;
    });
    entry.derived.import_names.package = in.text();
    entry.derived.trait_opened = decode_list<std::uint32_t>(in, 1, [](Reader& r) { return r.u32(); });
    entry.derived.c_linkage = decode_list<std::uint32_t>(in, 1, [](Reader& r) { return r.u32(); });
    entry.derived.named_properties = decode_list<model::NamedProperty>(in, 3, [](Reader& r) {
        model::NamedProperty property;
        property.object = r.text();
        property.key = r.text();
        property.value = r.text();
        return property;
    });
    entry.derived.object_scopes = decode_list<MemberObjectScope>(in, 4, [](Reader& r) {
        MemberObjectScope entry;
        entry.symbol = r.u32();
        entry.scope.start_line = r.u32();
        entry.scope.end_line = r.u32();
        entry.scope.local = r.boolean();
        return entry;
    });
    entry.derived.partial_types = decode_list<PartialType>(in, 2, [](Reader& r) {
        PartialType type;
        type.symbol = r.u32();
        type.name = r.text();
        return type;
    });
    return entry;
}

// The fewest bytes an entry takes: two digests, a language, ten empty lists and an empty text.
constexpr std::size_t kSmallestEntry = 32 + 1 + 32 + 11;

}  // namespace

// The graph digest comes first and is itself hashed into the entry digest. Any change the graph
// can see therefore changes both digests, while a change only to lines, tokens or record fields
// changes only the entry digest.
FileDigests file_digests(const IndexedFileData& data) {
    // What the graph reads: the language, each import's source and names, each
    // symbol's name, kind, parent and visibility, and the derivations.
    Writer graph;
    graph.uint(static_cast<std::uint32_t>(data.language));
    graph.uint(data.imports.size());
    for (const Import& import : data.imports) {
        graph.text(import.source);
        graph.uint(import.items.size());
        for (const std::string& item : import.items) graph.text(item);
    }
    graph.uint(data.symbols.size());
    for (const IndexSymbol& symbol : data.symbols) {
        graph.text(symbol.name);
        graph.uint(static_cast<std::uint32_t>(symbol.kind));
        graph.tag(symbol.parent.has_value());
        if (symbol.parent) graph.uint(*symbol.parent);
        graph.uint(static_cast<std::uint32_t>(symbol.visibility));
    }
    encode_derivations(graph, data.derived);
    FileDigests digests;
    digests.graph = blake3_digest(graph.pending());
    // Then every record in index.bin's own encoding, so that every field it stores counts.
    Writer out;
    // The graph digest is written as raw bytes at the head of the entry so the entry digest
    // depends on it.
    out.raw(hash_bytes(digests.graph));
    out.uint(data.lines);
    out.uint(data.tokens);
    out.uint(data.imports.size());
    for (const Import& import : data.imports) encode_import(out, import);
    out.uint(data.symbols.size());
    for (const IndexSymbol& symbol : data.symbols) encode_symbol(out, symbol);
    digests.entry = blake3_digest(out.pending());
    return digests;
}

ContentHash file_entry_digest(const IndexedFileData& data) { return file_digests(data).entry; }

// `digests` and `derived` are indexed by file position and must have one element for each file of
// `index`. Files without an entry digest are not written, because they have to be parsed again
// anyway.
void encode_file_cache(Writer& out, std::string_view identity, const SymbolIndex& index,
                       std::span<const std::optional<ContentHash>> digests, std::span<const FileDerivations> derived,
                       const GraphStamp& stamp) {
    out.raw(kFileCacheMagic);
    out.uint(kFileCacheLayout);
    out.text(identity);
    out.raw(hash_bytes(stamp.inputs));
    out.raw(hash_bytes(stamp.graph));
    // Two files with the same content and language share one entry. The first in index order is
    // kept, so a decoded cache has no duplicate keys.
    std::set<std::pair<ContentHash, IndexLanguage>> written;
    std::vector<std::size_t> kept;
    for (std::size_t f = 0; f < index.files.size(); ++f) {
        const IndexFile& file = index.files[f];
        // Collecting the kept files first is needed because their count is written before any
        // entry.
        if (digests[f] && written.emplace(file.content_hash, file.language).second) kept.push_back(f);
    }
    out.uint(kept.size());
    for (const std::size_t f : kept) {
        out.raw(hash_bytes(index.files[f].content_hash));
        out.uint(static_cast<std::uint32_t>(index.files[f].language));
        out.raw(hash_bytes(*digests[f]));
        encode_derivations(out, derived[f]);
    }
}

std::vector<CachedFile> decode_file_cache(Reader& in, std::string_view identity, GraphStamp* stamp) {
    std::string magic(kFileCacheMagic.size(), '\0');
    in.raw(reinterpret_cast<std::uint8_t*>(magic.data()), magic.size());
    if (!in.ok()) return {};
    // The checks short-circuit: the layout is read only when the magic matches, and the identity
    // only when the layout matches. A cache from another build identity counts as stale and yields
    // no entries.
    if (magic != kFileCacheMagic || in.uint() != kFileCacheLayout || in.text() != identity) {
        in.fail("stale file cache");
        return {};
    }
    GraphStamp read;
    in.raw(read.inputs.data(), read.inputs.size());
    in.raw(read.graph.data(), read.graph.size());
    if (!in.ok()) return {};
    // `stamp` is written only after both digests have been read successfully, so a short header
    // leaves the caller's stamp untouched.
    if (stamp) *stamp = read;
    return decode_list<CachedFile>(in, kSmallestEntry, decode_entry);
}

IndexStoreStatus save_file_cache(const std::string& state_dir, const SymbolIndex& index,
                                 std::span<const std::optional<ContentHash>> digests,
                                 std::span<const FileDerivations> derived, const GraphStamp& stamp) {
    // An empty identity skips the write but still reports success. load_file_cache refuses the
    // same case, so no cache can be written or read without a build identity.
    const std::string& identity = system::build_identity();
    if (identity.empty()) return Stored{};
    return save_state_file(state_dir, kFileCacheName,
                           [&](Writer& out) { encode_file_cache(out, identity, index, digests, derived, stamp); });
}

std::optional<std::vector<CachedFile>> load_file_cache(const std::string& state_dir, GraphStamp* stamp) {
    const std::string& identity = system::build_identity();
    // Returning nullopt here and on a failed load lets the caller tell "no usable cache" apart
    // from a cache that was read and holds no entries.
    if (identity.empty()) return std::nullopt;
    std::vector<CachedFile> entries;
    const auto loaded = load_state_file(state_dir, kFileCacheName,
                                        [&](Reader& in) { entries = decode_file_cache(in, identity, stamp); });
    if (!loaded) return std::nullopt;
    return entries;
}

}  // namespace tarvelline::index
