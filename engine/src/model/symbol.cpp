#include "model/symbol.hpp"

#include <array>

namespace tarvelline::model {

std::string_view symbol_kind_name(SymbolKind kind) {
    static constexpr std::array<std::string_view, 14> kNames = {
        "Function", "Method", "Class", "Interface", "Struct", "Enum", "Constant",
        "Variable", "Import", "Export", "TypeAlias", "Module", "Trait", "Macro"};
    return kNames[static_cast<std::size_t>(kind)];
}

std::string_view visibility_name(Visibility v) {
    static constexpr std::array<std::string_view, 4> kNames = {"Public", "Private", "Protected", "Internal"};
    return kNames[static_cast<std::size_t>(v)];
}

// A switch rather than a table: a value read from a stored index that is out of
// range falls back to "public" instead of indexing past the end.
std::string_view visibility_label(Visibility v) noexcept {
    switch (v) {
        case Visibility::Public: return "public";
        case Visibility::Private: return "private";
        case Visibility::Protected: return "protected";
        case Visibility::Internal: return "internal";
    }
    return "public";
}

}  // namespace tarvelline::model
