#pragma once
#include <Python.h>

#include <vector>

#include "embedding/chunk.hpp"
#include "frame/python_ref.hpp"

namespace tarvelline::py {

// The dict of one embedding chunk: id, full_hash, content, tokens, kind, then
// the source dict (file, lines as a pair, symbol, fqn when present, language,
// parent when present, visibility, is_test), the context dict (docstring,
// comments, signature, calls, called_by, imports, tags, each only when it has
// a value) and the part dict of a split symbol's part.
Ref embed_chunk_to_dict(const embedding::EmbedChunk& chunk);

// The dicts of `chunks`, in their order.
Ref embed_chunks_to_list(const std::vector<embedding::EmbedChunk>& chunks);

}  // namespace tarvelline::py
