#include "index/hunk_overlaps.hpp"

#include <algorithm>
#include <vector>

namespace tarvelline::index {
namespace {

// The last first line of a span that the touch can meet.
std::uint32_t reach(const LineTouch& t) noexcept { return t.enclose ? t.lines.first : t.lines.last; }
// The least last line of a span that the touch meets.
std::uint32_t least_last(const LineTouch& t) noexcept { return t.enclose ? t.lines.last : t.lines.first; }

// Whether the sweep reads the touches right: a span reached by a touch and not
// met by it ends before every later touch's least last line, and a span not yet
// reached could not have been met by an earlier touch.
bool sweepable(std::span<const LineTouch> touches) noexcept {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        if (touches[i].lines.first > touches[i].lines.last) return false;
        if (i > 0 && (reach(touches[i - 1]) > reach(touches[i]) || least_last(touches[i - 1]) > least_last(touches[i])))
            return false;
    }
    return true;
}

bool meets(const LineRange& span, const LineTouch& t) noexcept {
    if (t.enclose) return span.first <= t.lines.first && span.last >= t.lines.last;
    return span.first <= t.lines.last && span.last >= t.lines.first;
}

}  // namespace

void each_overlap_once(std::span<const LineRange> spans, std::span<const LineTouch> touches,
                       const std::function<bool(std::uint32_t)>& wanted,
                       const std::function<void(std::size_t, std::uint32_t)>& visit) {
    if (!sweepable(touches)) {
        std::vector<bool> done(spans.size(), false);
        for (std::size_t t = 0; t < touches.size(); ++t) {
            for (std::uint32_t i = 0; i < spans.size(); ++i) {
                if (done[i] || !meets(spans[i], touches[t]) || !wanted(i)) continue;
                done[i] = true;
                visit(t, i);
            }
        }
        return;
    }
    // A span is met by the touch in force when its first line is reached: either
    // the touch meets it, or it ends before this touch's least last line and so
    // before every later one's.
    std::vector<std::uint32_t> by_first(spans.size());
    for (std::uint32_t i = 0; i < spans.size(); ++i) by_first[i] = i;
    std::stable_sort(by_first.begin(), by_first.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return spans[a].first < spans[b].first; });
    std::size_t next = 0;
    std::vector<std::uint32_t> hits;
    for (std::size_t t = 0; t < touches.size(); ++t) {
        const LineTouch& touch = touches[t];
        hits.clear();
        for (; next < by_first.size() && spans[by_first[next]].first <= reach(touch); ++next) {
            const std::uint32_t i = by_first[next];
            if (spans[i].last >= least_last(touch) && wanted(i)) hits.push_back(i);
        }
        std::sort(hits.begin(), hits.end());
        for (const std::uint32_t i : hits) visit(t, i);
    }
}

}  // namespace tarvelline::index
