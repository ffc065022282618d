#pragma once
#include <string_view>

#include "model/symbol.hpp"

namespace tarvelline::repomap {

// The lower-case word users see for a symbol kind: "function", "method", ...,
// with TypeAlias shown as "type".
std::string_view symbol_kind_word(model::SymbolKind kind);

}  // namespace tarvelline::repomap
