#pragma once
#include <cstddef>
#include <cstdint>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// Packs items 0..n-1, in that order, into consecutive groups under `budget`:
// an item joins the open group when it fits beside the group's sum, else the
// group is closed and the item opens the next one. An empty group always takes
// the item, so one larger than the budget forms a group of its own. Calls
// emit(begin, end, sum) for each group [begin, end) in order, sums saturating.
template <class Count, class Emit>
void pack_greedily(std::size_t n, std::uint32_t budget, Count&& count, Emit&& emit) {
    std::size_t begin = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t t = count(i);
        if (i > begin && !fits_budget(sum, t, budget)) {
            emit(begin, i, sum);
            begin = i;
            sum = 0;
        }
        sum = add_tokens(sum, t);
    }
    if (n > begin) emit(begin, n, sum);
}

}  // namespace tarvelline::chunking
