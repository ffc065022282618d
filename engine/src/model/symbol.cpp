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

}  // namespace tarvelline::model
