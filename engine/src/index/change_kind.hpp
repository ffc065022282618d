#pragma once
#include <string_view>

#include "index/types.hpp"

namespace tarvelline::index {

// The kind names of the change analysis: those of index_symbol_kind_name, except
// that a type alias is written "type".
std::string_view change_kind_name(IndexSymbolKind kind);

// Class, struct, interface, trait, enum and type alias: kinds whose change
// counts as a type definition change.
bool is_type_kind(IndexSymbolKind kind) noexcept;

}  // namespace tarvelline::index
