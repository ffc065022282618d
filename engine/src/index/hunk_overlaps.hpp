#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "index/innermost_spans.hpp"

namespace tarvelline::index {

// Lines a change touches. A span meets a run of lines (`enclose` false) when it
// holds any of them (its first line not above the run's last, its last not
// below the run's first), and a point between two lines (`enclose` true, the
// two lines as `lines`) only when it holds both.
struct LineTouch {
    LineRange lines;
    bool enclose = false;
};

// Calls visit(t, i) for each span i that a touch meets, t being the touch's
// position, touch by touch in the given order and, within one touch, in span order; each span at most once, at
// the first touch it meets. A span for which wanted(i) is false is passed over
// for good. When the touches ascend (as one file's changes do), a sweep costs
// O((spans + touches) log spans) instead of spans x touches; any other list is
// walked plainly.
void each_overlap_once(std::span<const LineRange> spans, std::span<const LineTouch> touches,
                       const std::function<bool(std::uint32_t)>& wanted,
                       const std::function<void(std::size_t, std::uint32_t)>& visit);

}  // namespace tarvelline::index
