#include "index/symbol_result.hpp"

#include <array>

namespace tarvelline::index {

std::string_view index_kind_name(std::uint32_t kind_value) noexcept {
    static constexpr std::array<std::string_view, 14> kNames{
        "function", "method",   "class",  "struct", "interface", "trait",      "enum",
        "constant", "variable", "module", "import", "export",    "type_alias", "macro"};
    return kind_value < kNames.size() ? kNames[kind_value] : std::string_view("unknown");
}

std::string_view index_visibility_name(parser::Visibility visibility) noexcept {
    switch (visibility) {
        case parser::Visibility::Public: return "public";
        case parser::Visibility::Private: return "private";
        case parser::Visibility::Protected: return "protected";
        case parser::Visibility::Internal: return "internal";
    }
    return "public";
}

}  // namespace tarvelline::index
