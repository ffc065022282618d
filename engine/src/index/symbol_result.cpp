/*
 * Converts index records into query results. Kind values and visibilities become static names, and
 * file ids become paths looked up with a bounds check.
 */
#include "index/symbol_result.hpp"

namespace tarvelline::index {

std::string_view index_kind_name(std::uint32_t kind_value) noexcept {
    // Stored kinds are raw numbers, so values past the table give "unknown" instead of indexing
    // it.
    if (kind_value >= kIndexSymbolKindCount) return "unknown";
    return index_symbol_kind_name(static_cast<IndexSymbolKind>(kind_value));
}

std::string_view index_visibility_name(model::Visibility visibility) noexcept {
    return model::visibility_label(visibility);
}

std::string_view file_path_of(std::span<const IndexFile> files, std::uint32_t file_id) noexcept {
    return file_id < files.size() ? std::string_view(files[file_id].path) : kUnknownFile;
}

SymbolResult symbol_result(const IndexSymbol& symbol, std::span<const IndexFile> files) {
    SymbolResult out;
    out.id = symbol.id;
    // The name, path and signature are copied, so the result outlives the index.
    out.name = symbol.name;
    out.kind = index_kind_name(symbol.kind);
    out.file = file_path_of(files, symbol.file_id);
    out.line = symbol.span.start_line;
    out.end_line = symbol.span.end_line;
    out.signature = symbol.signature;
    out.visibility = index_visibility_name(symbol.visibility);
    return out;
}

}  // namespace tarvelline::index
