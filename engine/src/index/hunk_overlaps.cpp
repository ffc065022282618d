#include "index/hunk_overlaps.hpp"

#include <algorithm>
#include <vector>

namespace tarvelline::index {
namespace {

bool ascending_apart(std::span<const LineRange> ranges) noexcept {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].first > ranges[i].last) return false;
        if (i > 0 && ranges[i - 1].last >= ranges[i].first) return false;
    }
    return true;
}

bool overlaps(const LineRange& span, const LineRange& range) noexcept {
    return span.first <= range.last && span.last >= range.first;
}

}  // namespace

void each_overlap_once(std::span<const LineRange> spans, std::span<const LineRange> ranges,
                       const std::function<bool(std::uint32_t)>& wanted,
                       const std::function<void(std::uint32_t)>& visit) {
    if (!ascending_apart(ranges)) {
        std::vector<bool> done(spans.size(), false);
        for (const LineRange& range : ranges) {
            for (std::uint32_t i = 0; i < spans.size(); ++i) {
                if (done[i] || !overlaps(spans[i], range) || !wanted(i)) continue;
                done[i] = true;
                visit(i);
            }
        }
        return;
    }
    // A span is met by the range in force when its first line is reached: either
    // it overlaps that range, or it ends before it and so before every later one.
    std::vector<std::uint32_t> by_first(spans.size());
    for (std::uint32_t i = 0; i < spans.size(); ++i) by_first[i] = i;
    std::stable_sort(by_first.begin(), by_first.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return spans[a].first < spans[b].first; });
    std::size_t next = 0;
    std::vector<std::uint32_t> hits;
    for (const LineRange& range : ranges) {
        hits.clear();
        for (; next < by_first.size() && spans[by_first[next]].first <= range.last; ++next) {
            const std::uint32_t i = by_first[next];
            if (spans[i].last >= range.first && wanted(i)) hits.push_back(i);
        }
        std::sort(hits.begin(), hits.end());
        for (const std::uint32_t i : hits) visit(i);
    }
}

}  // namespace tarvelline::index
