#include "index/innermost_spans.hpp"

#include <algorithm>
#include <queue>

namespace tarvelline::index {
namespace {

// A span that has begun, ordered shortest first, then earliest in list order.
struct OpenSpan {
    std::uint64_t length;
    std::uint32_t span;
    std::uint32_t last;

    static OpenSpan of(std::span<const LineRange> spans, std::uint32_t i) noexcept {
        return {std::uint64_t{spans[i].last} - spans[i].first + 1, i, spans[i].last};
    }
    bool operator>(const OpenSpan& o) const noexcept {
        return length != o.length ? length > o.length : span > o.span;
    }
};
using OpenSpans = std::priority_queue<OpenSpan, std::vector<OpenSpan>, std::greater<>>;

}  // namespace

InnermostSpans::InnermostSpans(std::span<const LineRange> spans) {
    // Lines where the innermost span can change: each span's first line and the
    // line after its last (64-bit, so a last line of 4294967295 does not wrap).
    std::vector<std::uint64_t> bounds;
    std::vector<std::uint32_t> by_start;
    bounds.reserve(spans.size() * 2);
    by_start.reserve(spans.size());
    for (std::uint32_t i = 0; i < spans.size(); ++i) {
        if (spans[i].first > spans[i].last) continue;
        bounds.push_back(spans[i].first);
        bounds.push_back(std::uint64_t{spans[i].last} + 1);
        by_start.push_back(i);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::stable_sort(by_start.begin(), by_start.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return spans[a].first < spans[b].first; });

    // Open spans; those that have ended are dropped when they reach the top.
    OpenSpans open;
    std::size_t next_start = 0;
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        const std::uint64_t line = bounds[b];
        for (; next_start < by_start.size() && spans[by_start[next_start]].first <= line; ++next_start) {
            open.push(OpenSpan::of(spans, by_start[next_start]));
        }
        while (!open.empty() && open.top().last < line) open.pop();
        if (open.empty()) continue;
        const std::uint32_t span = open.top().span;
        if (!stretches_.empty() && stretches_.back().span == span && stretches_.back().last + 1 == line) {
            stretches_.back().last = bounds[b + 1] - 1;
        } else {
            stretches_.push_back({line, bounds[b + 1] - 1, span});
        }
    }
    next_.resize(stretches_.size() + 1);
    for (std::uint32_t i = 0; i < next_.size(); ++i) next_[i] = i;
}

std::uint32_t InnermostSpans::first_ending_at_or_after(std::uint64_t line) const noexcept {
    const auto it = std::lower_bound(stretches_.begin(), stretches_.end(), line,
                                     [](const Stretch& s, std::uint64_t l) { return s.last < l; });
    return static_cast<std::uint32_t>(it - stretches_.begin());
}

std::uint32_t InnermostSpans::next_unseen(std::uint32_t i) noexcept {
    while (next_[i] != i) {
        next_[i] = next_[next_[i]];
        i = next_[i];
    }
    return i;
}

std::vector<std::uint32_t> innermost_enclosing(std::span<const LineRange> spans,
                                               std::span<const std::uint32_t> points) {
    std::vector<std::uint32_t> out(points.size(), kNoSpan);
    std::vector<std::uint32_t> by_point(points.size());
    for (std::uint32_t i = 0; i < points.size(); ++i) by_point[i] = i;
    std::stable_sort(by_point.begin(), by_point.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return points[a] < points[b]; });
    std::vector<std::uint32_t> by_start;
    by_start.reserve(spans.size());
    for (std::uint32_t i = 0; i < spans.size(); ++i) {
        if (spans[i].first <= spans[i].last) by_start.push_back(i);
    }
    std::stable_sort(by_start.begin(), by_start.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return spans[a].first < spans[b].first; });
    // Spans begun by the point in force; one that ends before the line after the
    // point is dropped when it reaches the top, as it ends before the line after
    // every later point too.
    OpenSpans open;
    std::size_t next_start = 0;
    for (const std::uint32_t i : by_point) {
        const std::uint64_t point = points[i];
        for (; next_start < by_start.size() && spans[by_start[next_start]].first <= point; ++next_start) {
            open.push(OpenSpan::of(spans, by_start[next_start]));
        }
        while (!open.empty() && open.top().last < point + 1) open.pop();
        if (!open.empty()) out[i] = open.top().span;
    }
    return out;
}

}  // namespace tarvelline::index
