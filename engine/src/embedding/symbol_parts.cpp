/*
 * Scales a symbol's token budget and overlap to line counts by its lines-per-token ratio.
 */
#include "embedding/symbol_parts.hpp"

namespace tarvelline::embedding {

PartPlan plan_symbol_parts(std::uint64_t lines, std::uint64_t tokens, std::uint64_t max_tokens,
                           std::uint64_t overlap_tokens) {
    PartPlan plan;
    if (tokens == 0) return plan;
    // Example: 200 lines, 2500 tokens, max 1000 and overlap 100 give 80 lines a part and 8 lines
    // of overlap.
    plan.lines_per_part = lines * max_tokens / tokens;
    if (plan.lines_per_part == 0) plan.lines_per_part = 1;
    if (overlap_tokens != 0) {
        std::uint64_t o = lines * overlap_tokens / tokens;
        if (o == 0) o = 1;
        plan.overlap = std::min(plan.lines_per_part / 2, o);
    }
    return plan;
}

}  // namespace tarvelline::embedding
