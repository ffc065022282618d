#pragma once
#include <string_view>
#include <vector>

#include "index/types.hpp"

namespace tarvelline::index {

// The same symbols as symbols_by_name (lookups.hpp), found by one scan of the
// symbol list instead of the name map, so it also answers on an index loaded
// without its lookups: the stored id of every symbol named exactly `name`, in
// list order, each taken as a position and skipped when not below the symbol
// count. A query asks for one name, and one scan is far cheaper than building
// the map of every name.
std::vector<const IndexSymbol*> symbols_named(const SymbolIndex& index, std::string_view name);

// The same, from `table` (built from `index`) when there is one. Every query
// takes such a table, which an index kept between queries may have.
class SymbolNameTable;
std::vector<const IndexSymbol*> symbols_named(const SymbolIndex& index, std::string_view name,
                                              const SymbolNameTable* table);

}  // namespace tarvelline::index
