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

// One record of the index, as encode_symbol_index writes it.
void encode_import(codec::Writer& out, const Import& import);
void encode_symbol(codec::Writer& out, const IndexSymbol& symbol);

// Decode one record; on failure `in.error()` says why and the record returned
// is partial. The lookups of the index are left empty; nothing is checked
// beyond the encoding (ids, ranges and the version are the caller's).
SymbolIndex decode_symbol_index(codec::Reader& in);
// The same, with every docstring checked as usual but left out of the
// records, for readers that never show one (the queries).
SymbolIndex decode_symbol_index_without_docstrings(codec::Reader& in);
DepGraph decode_dep_graph(codec::Reader& in);

// The parts of a DepGraph that a decode keeps; the others are read and checked
// exactly as usual, then dropped (a query needs one or two edge lists).
struct DepGraphParts {
    bool file_edges = true;            // file_imports and file_imported_by
    bool symbol_references = true;
    bool symbol_referenced_by = true;
    bool symbol_calls = true;
    bool symbol_called_by = true;
    bool pageranks = true;
};
DepGraph decode_dep_graph_parts(codec::Reader& in, const DepGraphParts& parts);

}  // namespace tarvelline::index
