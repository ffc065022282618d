#pragma once
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace tarvelline::importance {

// The positions 0..n-1 in stable order: position i is placed before an
// earlier position j only when before(i, j) holds, so positions that neither
// goes before keep their order. Unlike std::stable_sort this is well defined
// for any `before`, including one that is not a strict weak order (a NaN key
// that compares neither greater nor smaller): it always terminates and returns
// a permutation, losing and duplicating nothing.
template <class Before>
std::vector<std::size_t> stable_order(std::size_t n, Before before) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (n < 2) return order;

    // Insertion sort on short runs, then bottom-up merges of neighbouring runs.
    constexpr std::size_t kRun = 16;
    for (std::size_t start = 0; start < n; start += kRun) {
        const std::size_t end = std::min(n, start + kRun);
        for (std::size_t i = start + 1; i < end; ++i) {
            const std::size_t x = order[i];
            std::size_t j = i;
            while (j > start && before(x, order[j - 1])) {
                order[j] = order[j - 1];
                --j;
            }
            order[j] = x;
        }
    }
    std::vector<std::size_t> buffer(n);
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(n, lo + width);
            const std::size_t hi = std::min(n, lo + 2 * width);
            std::size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) {
                // The right element moves ahead only when it must: stability.
                if (before(order[b], order[a])) buffer[out++] = order[b++];
                else buffer[out++] = order[a++];
            }
            while (a < mid) buffer[out++] = order[a++];
            while (b < hi) buffer[out++] = order[b++];
        }
        std::swap(order, buffer);
    }
    return order;
}

// Reorders `items` so that items[k] becomes the old items[order[k]].
template <class T>
void apply_order(std::vector<T>& items, const std::vector<std::size_t>& order) {
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

}  // namespace tarvelline::importance
