/*
 * Finds each import binding that binds a name other than the one imported, together with the
 * innermost function holding that import. It also offers a test of whether one symbol's lines
 * contain another's. function_around scans the file's range of symbols, and import_aliases calls
 * it with each aliasing import's first line.
 */
#include "index/import_aliases.hpp"

#include <algorithm>

namespace tarvelline::index {

std::uint32_t function_around(const SymbolIndex& index, const IndexFile& file, std::uint32_t line) {
    std::uint32_t found = kNoFunction;
    // Clamped: a query reads the range from a stored index, which may be damaged.
    const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::size_t>(file.symbols_end, index.symbols.size()));
    for (std::uint32_t id = file.symbols_start; id < end; ++id) {
        const IndexSymbol& symbol = index.symbols[id];
        if (symbol.kind != IndexSymbolKind::Function && symbol.kind != IndexSymbolKind::Method) continue;
        if (symbol.span.start_line > line || line > symbol.span.end_line) continue;
        // Among the functions holding the line, one starting later or at the same line wins, so
        // the innermost nested one is kept; on a tie the later id wins.
        if (found == kNoFunction || symbol.span.start_line >= index.symbols[found].span.start_line) found = id;
    }
    return found;
}

std::vector<ImportAlias> import_aliases(const SymbolIndex& index, const IndexFile& file,
                                        const std::vector<Import>& imports, const ImportNames& names) {
    std::vector<ImportAlias> aliases;
    for (const ImportBinding& binding : names.bindings) {
        // A binding pointing past the import list is skipped.
        if (binding.import >= imports.size()) continue;
        const Import& import = imports[binding.import];
        std::string_view imported = binding.imported;
        // A binding to one item takes that item's name. A whole-module binding, or one whose item
        // index is out of range, keeps binding.imported.
        if (binding.item != ImportBinding::kWholeModule && binding.item < import.items.size()) {
            imported = import.items[binding.item];
        }
        // Not an alias: nothing was imported, or it is bound under its own name.
        if (imported.empty() || imported == binding.name) continue;
        aliases.push_back({binding.name, imported, binding.import, function_around(index, file, import.span.start_line)});
    }
    // The sort is stable, so bindings with equal names stay in binding order.
    std::stable_sort(aliases.begin(), aliases.end(),
                     [](const ImportAlias& a, const ImportAlias& b) { return a.name < b.name; });
    return aliases;
}

bool holds(const IndexSymbol& outer, const IndexSymbol& inner) {
    return outer.span.start_line <= inner.span.start_line && inner.span.end_line <= outer.span.end_line;
}

}  // namespace tarvelline::index
