#pragma once
#include "codec/reader.hpp"
#include "codec/writer.hpp"
#include "index/types.hpp"

// The index records in the compact encoding, field by field in their stated
// order (index.bin holds one SymbolIndex, graph.bin one DepGraph, nothing
// after). Enumerations are their positions; a content hash is its 32 bytes.
namespace tarvelline::index {

void encode_symbol_index(codec::Writer& out, const SymbolIndex& index);
void encode_dep_graph(codec::Writer& out, const DepGraph& graph);

// Decode one record; on failure `in.error()` says why and the record returned
// is partial. The lookups of the index are left empty; nothing is checked
// beyond the encoding (ids, ranges and the version are the caller's).
SymbolIndex decode_symbol_index(codec::Reader& in);
DepGraph decode_dep_graph(codec::Reader& in);

}  // namespace tarvelline::index
