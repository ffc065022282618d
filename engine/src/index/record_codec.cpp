/*
 * Writes and reads the index records in the compact encoding, each decoder reading fields in
 * exactly the order its encoder writes them. Every list is written as a count followed by its
 * elements. On decode, list_count checks that count against the bytes left before anything is
 * reserved. Decoding is done in one of two ways. decode_index runs with or without docstrings.
 * decode_dep_graph_parts reads all six edge lists and both score lists but keeps only the parts
 * asked for, so a skipped part is checked just like a kept one.
 */
#include "index/record_codec.hpp"

#include "system/fork_guard.hpp"

namespace tarvelline::index {
namespace {

using codec::Reader;
using codec::Writer;

void encode_span(Writer& out, const LineSpan& span) {
    out.uint(span.start_line);
    out.uint(span.start_col);
    out.uint(span.end_line);
    out.uint(span.end_col);
}

void encode_optional_text(Writer& out, const std::optional<std::string>& text) {
    out.tag(text.has_value());
    if (text) out.text(*text);
}

void encode_optional_u32(Writer& out, const std::optional<std::uint32_t>& value) {
    out.tag(value.has_value());
    if (value) out.uint(*value);
}

void encode_file(Writer& out, const IndexFile& file) {
    out.uint(file.id);
    out.text(file.path);
    out.uint(static_cast<std::uint32_t>(file.language));
    // The hash is written raw, with no length before it; decode_file reads back exactly
    // content_hash.size() bytes in this position.
    out.raw(std::string_view(reinterpret_cast<const char*>(file.content_hash.data()), file.content_hash.size()));
    out.uint(file.symbols_start);
    out.uint(file.symbols_end);
    out.uint(file.imports.size());
    // Imports nest inside the file record. Their count comes first, so decode_list<Import> can
    // check it like any other list.
    for (const Import& import : file.imports) encode_import(out, import);
    out.uint(file.lines);
    out.uint(file.tokens);
}

void encode_edges(Writer& out, const EdgeList& edges) {
    out.uint(edges.size());
    for (const Edge& edge : edges) {
        out.uint(edge.first);
        out.uint(edge.second);
    }
}

void encode_scores(Writer& out, const std::vector<float>& scores) {
    out.uint(scores.size());
    for (const float score : scores) out.f32(score);
}

// The fewest bytes an element of each list takes: the encoding of a default
// record (LineSpan's four zeros, empty texts and lists, absent options).
template <class T>
std::size_t smallest_encoding();
// Each specialisation runs the real encoder on a default record and measures the output. The bound
// therefore follows any change to a record's encoding.
template <>
std::size_t smallest_encoding<std::string>() {
    return codec::encoded_size_of([](Writer& out) { out.text(""); });
}
template <>
std::size_t smallest_encoding<Import>() {
    return codec::encoded_size_of([](Writer& out) { encode_import(out, Import{}); });
}
template <>
std::size_t smallest_encoding<IndexFile>() {
    return codec::encoded_size_of([](Writer& out) { encode_file(out, IndexFile{}); });
}
template <>
std::size_t smallest_encoding<IndexSymbol>() {
    return codec::encoded_size_of([](Writer& out) { encode_symbol(out, IndexSymbol{}); });
}
template <>
std::size_t smallest_encoding<Edge>() {
    return codec::encoded_size_of([](Writer& out) {
        out.uint(0);
        out.uint(0);
    });
}
template <>
std::size_t smallest_encoding<float>() {
    return codec::encoded_size_of([](Writer& out) { out.f32(0); });
}

// The element count of a list of T, checked against the bytes left and, for a
// kept list, promised T's smallest encoding per element, before anything is
// allocated.
template <class T>
std::uint64_t list_count(Reader& in, bool kept = true) {
    // Computed once per element type, on first use, and then reused by every later list of that
    // type.
    static system::ProcessValue<std::size_t> smallest;
    return in.list_count(smallest.get(smallest_encoding<T>), kept);
}

// Decodes a list with `element`. Its count has passed list_count, so the
// whole of it is reserved at once.
template <class T, class DecodeElement>
std::vector<T> decode_list(Reader& in, DecodeElement element) {
    const std::uint64_t count = list_count<T>(in);
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(count));
    // The loop stops once the reader fails. A damaged list then returns the elements decoded so
    // far, and in.error() says why.
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) out.push_back(element(in));
    return out;
}

LineSpan decode_span(Reader& in) {
    LineSpan span;
    span.start_line = in.u32();
    // Lines are read as u32 and columns as u16, which bounds each field on decode even though
    // encode_span writes all four with uint.
    span.start_col = in.u16();
    span.end_line = in.u32();
    span.end_col = in.u16();
    return span;
}

std::optional<std::string> decode_optional_text(Reader& in) {
    if (!in.tag()) return std::nullopt;
    return in.text();
}

std::optional<std::uint32_t> decode_optional_u32(Reader& in) {
    if (!in.tag()) return std::nullopt;
    return in.u32();
}

Import decode_import(Reader& in) {
    Import import;
    import.source = in.text();
    import.resolved_file = decode_optional_u32(in);
    import.items = decode_list<std::string>(in, [](Reader& r) { return r.text(); });
    import.span = decode_span(in);
    import.is_external = in.boolean();
    return import;
}

IndexFile decode_file(Reader& in) {
    IndexFile file;
    file.id = in.u32();
    file.path = in.text();
    // The language is stored as its position, and variant reads it bounded by kIndexLanguageCount
    // before the cast.
    file.language = static_cast<IndexLanguage>(in.variant(kIndexLanguageCount));
    in.raw(file.content_hash.data(), file.content_hash.size());
    file.symbols_start = in.u32();
    file.symbols_end = in.u32();
    file.imports = decode_list<Import>(in, decode_import);
    file.lines = in.u32();
    file.tokens = in.u32();
    return file;
}

template <bool KeepDocstring>
IndexSymbol decode_symbol(Reader& in) {
    IndexSymbol symbol;
    symbol.id = in.u32();
    symbol.name = in.text();
    symbol.kind = static_cast<IndexSymbolKind>(in.variant(kIndexSymbolKindCount));
    symbol.file_id = in.u32();
    symbol.span = decode_span(in);
    symbol.signature = decode_optional_text(in);
    symbol.parent = decode_optional_u32(in);
    symbol.visibility = static_cast<Visibility>(in.variant(kVisibilityCount));
    // Without docstrings the tag is still read and the text skipped, so the reader stays aligned
    // for the next record; symbol.docstring stays absent.
    if constexpr (KeepDocstring) {
        symbol.docstring = decode_optional_text(in);
    } else if (in.tag()) {
        in.skip_text();
    }
    return symbol;
}

EdgeList decode_edges(Reader& in) {
    return decode_list<Edge>(in, [](Reader& r) {
        const std::uint32_t source = r.u32();
        // The source is read first, as encode_edges writes it.
        return Edge{source, r.u32()};
    });
}

// An edge list read and checked like decode_edges, without keeping it.
void skip_edges(Reader& in) {
    // A skipped list is not kept, so its count is checked against the bytes left without the
    // per-element size bound a reserve needs.
    const std::uint64_t count = list_count<Edge>(in, /*kept=*/false);
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
        in.u32();
        in.u32();
    }
}

void skip_scores(Reader& in) {
    const std::uint64_t count = list_count<float>(in, /*kept=*/false);
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) in.f32();
}

std::vector<float> decode_scores(Reader& in) {
    return decode_list<float>(in, [](Reader& r) { return r.f32(); });
}

// index.bin's top-level order: version, repo name, optional commit, creation time, the files, then
// the symbols.
template <bool KeepDocstrings>
SymbolIndex decode_index(Reader& in) {
    SymbolIndex index;
    index.version = in.u32();
    index.repo_name = in.text();
    index.commit_hash = decode_optional_text(in);
    index.created_at = in.uint();
    index.files = decode_list<IndexFile>(in, decode_file);
    index.symbols = decode_list<IndexSymbol>(in, decode_symbol<KeepDocstrings>);
    return index;
}

}  // namespace

// This field order is the file layout that decode_index reads back; reordering either side breaks
// every stored index.
void encode_symbol_index(Writer& out, const SymbolIndex& index) {
    out.uint(index.version);
    out.text(index.repo_name);
    encode_optional_text(out, index.commit_hash);
    out.uint(index.created_at);
    out.uint(index.files.size());
    for (const IndexFile& file : index.files) encode_file(out, file);
    out.uint(index.symbols.size());
    for (const IndexSymbol& symbol : index.symbols) encode_symbol(out, symbol);
}

// The six edge lists go in this fixed order, then the file scores and then the symbol scores.
// decode_dep_graph_parts walks the same order, so the two must change together.
void encode_dep_graph(Writer& out, const DepGraph& graph) {
    for (const EdgeList* edges : {&graph.file_imports, &graph.symbol_references, &graph.file_imported_by,
                                  &graph.symbol_referenced_by, &graph.symbol_calls, &graph.symbol_called_by}) {
        encode_edges(out, *edges);
    }
    encode_scores(out, graph.file_pagerank);
    encode_scores(out, graph.symbol_pagerank);
}

SymbolIndex decode_symbol_index(Reader& in) { return decode_index<true>(in); }
SymbolIndex decode_symbol_index_without_docstrings(Reader& in) { return decode_index<false>(in); }

// A default DepGraphParts has every flag true, so this keeps the whole graph.
DepGraph decode_dep_graph(Reader& in) { return decode_dep_graph_parts(in, DepGraphParts{}); }

DepGraph decode_dep_graph_parts(Reader& in, const DepGraphParts& parts) {
    DepGraph graph;
    // Each list is paired with the flag that keeps it, in encode order. file_edges covers both
    // file_imports and file_imported_by. With kCallsPart, for example, only symbol_calls is
    // decoded and the other five lists are skipped.
    const std::pair<EdgeList*, bool> lists[] = {
        {&graph.file_imports, parts.file_edges},       {&graph.symbol_references, parts.symbol_references},
        {&graph.file_imported_by, parts.file_edges},   {&graph.symbol_referenced_by, parts.symbol_referenced_by},
        {&graph.symbol_calls, parts.symbol_calls},     {&graph.symbol_called_by, parts.symbol_called_by}};
    for (const auto& [edges, keep] : lists) {
        if (keep) *edges = decode_edges(in);
        else skip_edges(in);
    }
    for (std::vector<float>* scores : {&graph.file_pagerank, &graph.symbol_pagerank}) {
        // One flag, pageranks, governs both score vectors: both are kept, or both are read and
        // dropped.
        if (parts.pageranks) *scores = decode_scores(in);
        else skip_scores(in);
    }
    return graph;
}

void encode_import(Writer& out, const Import& import) {
    out.text(import.source);
    encode_optional_u32(out, import.resolved_file);
    out.uint(import.items.size());
    for (const std::string& item : import.items) out.text(item);
    encode_span(out, import.span);
    out.boolean(import.is_external);
}

void encode_symbol(Writer& out, const IndexSymbol& symbol) {
    out.uint(symbol.id);
    out.text(symbol.name);
    out.uint(static_cast<std::uint32_t>(symbol.kind));
    out.uint(symbol.file_id);
    encode_span(out, symbol.span);
    encode_optional_text(out, symbol.signature);
    encode_optional_u32(out, symbol.parent);
    out.uint(static_cast<std::uint32_t>(symbol.visibility));
    // The docstring is the last field, and its presence tag is written even when it is absent,
    // which decode_symbol<false> relies on to skip it.
    encode_optional_text(out, symbol.docstring);
}

}  // namespace tarvelline::index
