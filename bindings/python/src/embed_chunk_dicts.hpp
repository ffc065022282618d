#pragma once
#include <Python.h>

#include <string_view>
#include <unordered_map>
#include <vector>

#include "embedding/chunk.hpp"
#include "frame/python_ref.hpp"

namespace tarvelline::py {

// Builds the dict of one embedding chunk: id, full_hash, content, tokens,
// kind, then the source dict (file, lines as a pair, symbol, fqn when present,
// language, parent when present, visibility, is_test), the context dict
// (docstring, comments, signature, calls, called_by, imports, tags, each only
// when it has a value) and the part dict of a split symbol's part.
//
// Caller names repeat across a run (a popular name's callers appear in the
// called_by list of every chunk of that name), so each distinct name becomes
// one str shared by every list that holds it. The builder keeps views into the
// chunks' texts: the chunks must outlive it.
class EmbedDictBuilder {
public:
    Ref chunk(const embedding::EmbedChunk& chunk);
    Ref chunks(const std::vector<embedding::EmbedChunk>& chunks);

private:
    Ref shared_name(std::string_view name);
    Ref name_list(const std::vector<std::string>& names);
    Ref source_dict(const embedding::ChunkSource& source);
    Ref context_dict(const embedding::ChunkContext& context);

    std::unordered_map<std::string_view, Ref> names_;
};

// One chunk's dict, and the dicts of `chunks` in their order.
Ref embed_chunk_to_dict(const embedding::EmbedChunk& chunk);
Ref embed_chunks_to_list(const std::vector<embedding::EmbedChunk>& chunks);

}  // namespace tarvelline::py
