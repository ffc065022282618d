/*
 * Maps symbol kinds to the change analysis's kind names and to its test for type kinds.
 */
#include "index/change_kind.hpp"

namespace tarvelline::index {

std::string_view change_kind_name(IndexSymbolKind kind) {
    return kind == IndexSymbolKind::TypeAlias ? "type" : index_symbol_kind_name(kind);
}

bool is_type_kind(IndexSymbolKind kind) noexcept {
    switch (kind) {
    case IndexSymbolKind::Class:
    case IndexSymbolKind::Struct:
    case IndexSymbolKind::Interface:
    case IndexSymbolKind::Trait:
    case IndexSymbolKind::Enum:
    // These six kinds count as type definition changes in classify_change.
    case IndexSymbolKind::TypeAlias: return true;
    default: return false;
    }
}

}  // namespace tarvelline::index
