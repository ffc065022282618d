#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "index/types.hpp"
#include "parser/symbol.hpp"

namespace tarvelline::index {

// The file text that results show for a symbol whose file id lies past the
// file list (possible only in an index made by other means).
inline constexpr std::string_view kUnknownFile = "<unknown>";

// The lower-case name of an index symbol kind, by its stored value: 0
// "function", 1 "method", 2 "class", 3 "struct", 4 "interface", 5 "trait",
// 6 "enum", 7 "constant", 8 "variable", 9 "module", 10 "import", 11 "export",
// 12 "type_alias", 13 "macro"; "unknown" for any other value.
std::string_view index_kind_name(std::uint32_t kind_value) noexcept;
inline std::string_view index_kind_name(IndexSymbolKind kind) noexcept {
    return index_kind_name(static_cast<std::uint32_t>(kind));
}

// "public", "private", "protected" or "internal".
std::string_view index_visibility_name(parser::Visibility visibility) noexcept;

// One symbol as every index query reports it. It owns its texts (kind and
// visibility are static names), so the index can go as soon as the query ends.
struct SymbolResult {
    std::uint32_t id = 0;
    std::string name;
    std::string_view kind;  // index_kind_name
    std::string file;       // the file's path, or kUnknownFile
    std::uint32_t line = 0;
    std::uint32_t end_line = 0;
    std::optional<std::string> signature;
    std::string_view visibility;  // index_visibility_name

    friend bool operator==(const SymbolResult&, const SymbolResult&) = default;
};

// The path of file `file_id` in `files`, or kUnknownFile past the list.
std::string_view file_path_of(std::span<const IndexFile> files, std::uint32_t file_id) noexcept;

// The SymbolResult of `symbol`, its file looked up in `files`.
SymbolResult symbol_result(const IndexSymbol& symbol, std::span<const IndexFile> files);

}  // namespace tarvelline::index
