/*
 * Finds the symbols with an exact name, either by a linear scan of the symbol list or, when a
 * SymbolNameTable is given, through its bucket.
 */
#include "index/symbols_named.hpp"

#include "index/symbol_name_table.hpp"

namespace tarvelline::index {

std::vector<const IndexSymbol*> symbols_named(const SymbolIndex& index, std::string_view name) {
    std::vector<const IndexSymbol*> out;
    for (const IndexSymbol& symbol : index.symbols) {
        if (symbol.name == name && symbol.id < index.symbols.size()) out.push_back(&index.symbols[symbol.id]);
    }
    return out;
}

std::vector<const IndexSymbol*> symbols_named(const SymbolIndex& index, std::string_view name,
                                              const SymbolNameTable* table) {
    // A null table falls back to the scan.
    return table ? table->named(index, name) : symbols_named(index, name);
}

}  // namespace tarvelline::index
