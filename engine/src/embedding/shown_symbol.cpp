/*
 * Masks the strings a chunk displays for a symbol: stretch_starts gives each symbol the offset
 * where the text before it begins, and shown_symbol masks each displayed field within the byte
 * range it was taken from.
 */
#include "embedding/shown_symbol.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <set>

namespace tarvelline::embedding {

std::vector<std::size_t> stretch_starts(const std::vector<model::Symbol>& symbols) {
    std::vector<std::size_t> order(symbols.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return symbols[a].start_byte < symbols[b].start_byte; });
    std::vector<std::size_t> starts(symbols.size(), 0);
    std::set<std::uint32_t> ends;
    for (const std::size_t i : order) {
        // upper_bound finds the first end after this start, so the one before it is the largest
        // end at or before it. Example: for [0,10), [12,30), [15,20), the last gets 10, since the
        // enclosing symbol's end 30 lies beyond its start.
        const auto after = ends.upper_bound(symbols[i].start_byte);
        if (after != ends.begin()) starts[i] = *std::prev(after);
        ends.insert(symbols[i].end_byte);
    }
    return starts;
}

model::Symbol shown_symbol(const security::MaskedText& mask, std::string_view text, const model::Symbol& symbol,
                           std::size_t stretch_start) {
    // A symbol with no byte range is searched in the whole text, with a stretch of 0.
    const bool bytes_known = symbol.start_byte < symbol.end_byte;
    const std::size_t begin = bytes_known ? symbol.start_byte : 0;
    const std::size_t end = bytes_known ? symbol.end_byte : text.size();
    const std::size_t stretch = bytes_known ? std::min<std::size_t>(stretch_start, begin) : 0;
    const auto copy_or_derived = [&](const std::string& value, std::size_t from) {
        // The masked copy at the symbol's start is taken when masked_copy_at gives one; otherwise
        // masked_derived searches [from, end).
        if (auto copy = mask.masked_copy_at(value, symbol.start_byte)) return std::move(*copy);
        return mask.masked_derived(value, from, end);
    };
    model::Symbol shown = symbol;
    const bool statement = symbol.kind == model::SymbolKind::Import || symbol.kind == model::SymbolKind::Export;
    shown.name = statement ? copy_or_derived(symbol.name, begin) : mask.masked_derived(symbol.name, begin, end);
    if (symbol.signature) shown.signature = copy_or_derived(*symbol.signature, stretch);
    if (symbol.docstring) shown.docstring = mask.masked_derived(*symbol.docstring, stretch, end);
    if (symbol.parent) shown.parent = mask.masked_derived(*symbol.parent, 0, end);
    for (std::string& call : shown.calls) call = mask.masked_derived(call, begin, end);
    return shown;
}

}  // namespace tarvelline::embedding
