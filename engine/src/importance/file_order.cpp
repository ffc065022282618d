/*
 * Stably sorts file records by descending importance through an index permutation built over a
 * copy of the scores, and reverses spans of records in place.
 */
#include "importance/file_order.hpp"

#include <algorithm>
#include <utility>

#include "importance/stable_order.hpp"

namespace tarvelline::importance {

void sort_files_by_importance(std::vector<model::RepoFile>& files) {
    if (files.size() < 2) return;
    // Sort on a compact copy of the keys, then move each record once.
    std::vector<float> keys;
    keys.reserve(files.size());
    for (const auto& f : files) keys.push_back(f.importance);
    // Strict greater-than keeps equal scores, and any NaN, in input order; stable_order still
    // returns a full permutation.
    const auto order = stable_order(keys.size(), [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
    apply_order(files, order);
}

void reverse_file_records(std::vector<model::RepoFile>& files, std::size_t first, std::size_t last) {
    if (last > files.size() || first >= last || last - first < 2) return;
    std::reverse(files.begin() + static_cast<std::ptrdiff_t>(first), files.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace tarvelline::importance
