#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace tarvelline::index {

// First and last line of a span, both inclusive; a span whose start is above its
// end holds no line.
struct LineRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// The innermost span at each line of a file, precomputed from the span
// boundaries, so that walking a range costs its number of boundaries and not its
// number of lines (a stored span may end at line 4294967295). The innermost span
// at a line is, among the spans holding it, the shortest; of equal lengths, the
// first in list order.
// For each point p of `points`, the position of the innermost span holding both
// lines p and p + 1 (the shortest such span; of equal lengths, the first in
// list order), or kNoSpan. One sweep over spans and points: O((spans + points)
// log spans).
inline constexpr std::uint32_t kNoSpan = UINT32_MAX;
std::vector<std::uint32_t> innermost_enclosing(std::span<const LineRange> spans,
                                               std::span<const std::uint32_t> points);

class InnermostSpans {
public:
    explicit InnermostSpans(std::span<const LineRange> spans);

    // Calls visit(i) with the position i of the innermost span of each line from
    // `first` to `last` (inclusive; nothing when first > last), in line order,
    // once per stretch of lines with the same innermost span. Stretches walked by
    // an earlier call are skipped: a caller that only wants the spans it has not
    // seen yet loses nothing, and every stretch is walked at most once overall.
    template <class Visit>
    void walk_unseen(std::uint64_t first, std::uint64_t last, Visit&& visit) {
        if (first > last) return;
        for (std::uint32_t i = next_unseen(first_ending_at_or_after(first));
             i < stretches_.size() && stretches_[i].first <= last; i = next_unseen(i + 1)) {
            next_[i] = i + 1;
            visit(stretches_[i].span);
        }
    }

private:
    struct Stretch {
        std::uint64_t first;
        std::uint64_t last;
        std::uint32_t span;
    };

    std::uint32_t first_ending_at_or_after(std::uint64_t line) const noexcept;
    std::uint32_t next_unseen(std::uint32_t i) noexcept;

    std::vector<Stretch> stretches_;    // covered stretches only, in line order
    std::vector<std::uint32_t> next_;   // path-halving links to the next unseen stretch
};

}  // namespace tarvelline::index
