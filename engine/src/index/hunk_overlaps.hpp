#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "index/innermost_spans.hpp"

namespace tarvelline::index {

// Calls visit(i) for each span i that overlaps a range (its first line not above
// the range's last, its last not below the range's first), range by range in
// the given order and, within one range, in span order; each span at most once,
// at the first range it overlaps. A span for which wanted(i) is false is passed
// over for good. When the ranges ascend without overlapping each other (as one
// file's hunks do), a sweep costs O((spans + ranges) log spans) instead of
// spans x ranges; any other list is walked plainly.
void each_overlap_once(std::span<const LineRange> spans, std::span<const LineRange> ranges,
                       const std::function<bool(std::uint32_t)>& wanted,
                       const std::function<void(std::uint32_t)>& visit);

}  // namespace tarvelline::index
