#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "index/types.hpp"

namespace tarvelline::index {

// The symbols of one index grouped by a keyed hash of their name, so that
// finding a name costs the symbols of its bucket instead of a scan of them
// all. Read-only once built; answers only for the index it was built from.
// Names crafted to share a bucket cost no more than the scan they replace.
class SymbolNameTable {
public:
    explicit SymbolNameTable(const SymbolIndex& index);

    // symbols_named(index, name), from the table.
    std::vector<const IndexSymbol*> named(const SymbolIndex& index, std::string_view name) const;

private:
    std::size_t bucket_of(std::string_view name) const;

    std::size_t mask_ = 0;                  // bucket count - 1 (a power of two)
    std::vector<std::uint32_t> offsets_;    // bucket count + 1 entries into positions_
    std::vector<std::uint32_t> positions_;  // symbol positions, ascending within a bucket
};

}  // namespace tarvelline::index
