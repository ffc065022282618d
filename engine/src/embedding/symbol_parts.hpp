#pragma once
#include <algorithm>
#include <cstdint>

namespace tarvelline::embedding {

// How a symbol text too large for the budget is cut. With `lines` lines and
// `tokens` tokens (more than `max_tokens`, which is not 0), each part takes
// L = lines * max_tokens / tokens lines (at least 1), and a part that follows
// a kept part starts O lines early: O = lines * overlap_tokens / tokens (at
// least 1 when overlap_tokens is not 0), at most L / 2.
struct PartPlan {
    std::uint64_t lines_per_part = 1;
    std::uint64_t overlap = 0;
};

PartPlan plan_symbol_parts(std::uint64_t lines, std::uint64_t tokens, std::uint64_t max_tokens,
                           std::uint64_t overlap_tokens);

// Offers every candidate part, in order, as a [start, end) line range to
// `keep`, which answers whether the part was kept. Only after a kept part
// does the next one overlap, so a dropped first part leaves the next kept
// part starting without overlap.
template <class Keep>
void for_each_symbol_part(const PartPlan& plan, std::uint64_t lines, Keep&& keep) {
    const std::uint64_t step = plan.lines_per_part;
    bool any_kept = false;
    for (std::uint64_t cursor = 0; cursor < lines || cursor == 0; cursor += step) {
        const std::uint64_t start =
            (!any_kept || plan.overlap == 0) ? cursor : (cursor > plan.overlap ? cursor - plan.overlap : 0);
        if (keep(start, std::min(cursor + step, lines))) any_kept = true;
        if (cursor + step >= lines) break;
    }
}

}  // namespace tarvelline::embedding
