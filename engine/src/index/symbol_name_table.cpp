/*
 * Builds a bucketed name index over one SymbolIndex by counting sort. The constructor hashes each
 * name once into a power-of-two bucket array, and named() walks only the positions stored for the
 * query's bucket.
 */
#include "index/symbol_name_table.hpp"

#include <bit>
#include <numeric>

namespace tarvelline::index {

SymbolNameTable::SymbolNameTable(const SymbolIndex& index) {
    const std::size_t count = index.symbols.size();
    // There is always one bucket more than the symbol count, so an empty index still has a bucket;
    // 5 symbols give bit_ceil(6) = 8 buckets and mask 7.
    const std::size_t buckets = std::bit_ceil(count + 1);
    mask_ = buckets - 1;
    std::vector<std::uint32_t> bucket(count);
    offsets_.assign(buckets + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        bucket[i] = static_cast<std::uint32_t>(bucket_of(index.symbols[i].name));
        ++offsets_[bucket[i] + 1];
    }
    // Counts sit one slot ahead, so after the prefix sum offsets_[b] is bucket b's start and
    // offsets_[b + 1] is its end.
    std::partial_sum(offsets_.begin(), offsets_.end(), offsets_.begin());
    positions_.resize(count);
    std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
    // Symbols are placed in increasing i, so the positions within each bucket stay ascending.
    for (std::size_t i = 0; i < count; ++i) positions_[fill[bucket[i]]++] = static_cast<std::uint32_t>(i);
}

std::size_t SymbolNameTable::bucket_of(std::string_view name) const { return KeyedTextHash{}(name) & mask_; }

std::vector<const IndexSymbol*> SymbolNameTable::named(const SymbolIndex& index, std::string_view name) const {
    std::vector<const IndexSymbol*> out;
    const std::size_t b = bucket_of(name);
    const std::size_t count = index.symbols.size();
    for (std::uint32_t k = offsets_[b]; k < offsets_[b + 1]; ++k) {
        const IndexSymbol& symbol = index.symbols[positions_[k]];
        // This is the same filter as the scanning symbols_named: the stored id is taken as a
        // position and kept only when it is below the count.
        if (symbol.name == name && symbol.id < count) out.push_back(&index.symbols[symbol.id]);
    }
    return out;
}

}  // namespace tarvelline::index
