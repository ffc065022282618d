/*
 * Turns embedding chunks into nested Python dicts and lists. An EmbedDictBuilder caches one str
 * per distinct language, call, caller or tag name, keyed by views into the chunks' own strings.
 * Every list and dict it builds that holds such a name reuses that object. embed_chunks_to_list
 * uses a single builder for a whole vector, so sharing spans all its chunks. embed_chunk_to_dict
 * uses a fresh builder per chunk, so nothing is shared between separate calls.
 */
#include "embed_chunk_dicts.hpp"

#include "frame/results.hpp"

namespace tarvelline::py {
namespace {

Ref line_pair(const std::pair<std::uint32_t, std::uint32_t>& lines) {
    // The tuple is new, so both slots are empty. PyTuple_SetItem takes over the reference released
    // from each Ref.
    Ref pair = checked(PyTuple_New(2));
    PyTuple_SetItem(pair.get(), 0, py_u32(lines.first).release());  // steals the reference
    PyTuple_SetItem(pair.get(), 1, py_u32(lines.second).release());
    return pair;
}

Ref part_dict(const embedding::ChunkPart& part) {
    Ref d = new_dict();
    set_dict_u32(d.get(), "part", part.part);
    set_dict_u32(d.get(), "of", part.of);
    set_dict_str(d.get(), "parent_id", part.parent_id);
    set_dict_str(d.get(), "parent_signature", part.parent_signature);
    return d;
}

}  // namespace

Ref EmbedDictBuilder::shared_name(std::string_view name) {
    // On the first sight of a name, try_emplace inserts an empty Ref and py_text fills it. Later
    // lookups of the same text return the cached object instead of building a new str. The key
    // views the caller's string, which is why the chunks must outlive the builder.
    auto [it, fresh] = names_.try_emplace(name);
    if (fresh) it->second = py_text(name);
    return Ref::borrow(it->second.get());
}

Ref EmbedDictBuilder::name_list(const std::vector<std::string>& names) {
    return new_list_exact(names, [this](const std::string& name) { return shared_name(name); });
}

Ref EmbedDictBuilder::source_dict(const embedding::ChunkSource& source) {
    Ref d = new_dict();
    set_dict_str(d.get(), "file", source.file);
    set_dict_object(d.get(), "lines", line_pair(source.lines).get());
    set_dict_str(d.get(), "symbol", source.symbol);
    if (source.fqn) set_dict_str(d.get(), "fqn", *source.fqn);
    // The language is shared like the names in lists, since many chunks repeat it.
    set_dict_object(d.get(), "language", shared_name(source.language).get());
    if (source.parent) set_dict_str(d.get(), "parent", *source.parent);
    set_dict_str(d.get(), "visibility", model::visibility_label(source.visibility));
    set_dict_bool(d.get(), "is_test", source.is_test);
    return d;
}

Ref EmbedDictBuilder::context_dict(const embedding::ChunkContext& context) {
    Ref d = new_dict();
    if (context.docstring) set_dict_str(d.get(), "docstring", *context.docstring);
    // Context keys are left out entirely when they have no value, rather than set to None or an
    // empty list.
    if (!context.comments.empty()) set_dict_str_list(d.get(), "comments", context.comments);
    if (context.signature) set_dict_str(d.get(), "signature", *context.signature);
    if (!context.calls.empty()) set_dict_object(d.get(), "calls", name_list(context.calls).get());
    if (!context.called_by.empty()) set_dict_object(d.get(), "called_by", name_list(context.called_by).get());
    if (!context.imports.empty()) set_dict_str_list(d.get(), "imports", context.imports);
    if (!context.tags.empty()) set_dict_object(d.get(), "tags", name_list(context.tags).get());
    return d;
}

Ref EmbedDictBuilder::chunk(const embedding::EmbedChunk& chunk) {
    Ref d = new_dict();
    set_dict_str(d.get(), "id", chunk.id);
    set_dict_str(d.get(), "full_hash", chunk.full_hash);
    set_dict_str(d.get(), "content", chunk.content);
    set_dict_u32(d.get(), "tokens", chunk.tokens);
    set_dict_str(d.get(), "kind", embedding::embed_chunk_kind_name(chunk.kind));
    set_dict_object(d.get(), "source", source_dict(chunk.source).get());
    set_dict_object(d.get(), "context", context_dict(chunk.context).get());
    // "part" is present only for a chunk that is one part of a split symbol.
    if (chunk.part) set_dict_object(d.get(), "part", part_dict(*chunk.part).get());
    return d;
}

Ref EmbedDictBuilder::chunks(const std::vector<embedding::EmbedChunk>& chunks) {
    // One builder, and so one name cache, serves every chunk of the vector.
    return new_list_exact(chunks, [this](const embedding::EmbedChunk& c) { return chunk(c); });
}

// Each call gets a fresh builder, so names are not shared across separate calls.
Ref embed_chunk_to_dict(const embedding::EmbedChunk& chunk) { return EmbedDictBuilder().chunk(chunk); }

Ref embed_chunks_to_list(const std::vector<embedding::EmbedChunk>& chunks) {
    return EmbedDictBuilder().chunks(chunks);
}

}  // namespace tarvelline::py
