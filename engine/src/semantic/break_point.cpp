#include "semantic/semantic.hpp"
#include "text/utf8.hpp"

namespace tarvelline::semantic {

std::size_t find_break_point(std::string_view text, std::uint64_t target) {
    if (target >= text.size()) return text.size();
    std::size_t limit = static_cast<std::size_t>(target);
    while (limit > 0 && !text::is_char_boundary(text, limit)) --limit;
    const std::string_view head = text.substr(0, limit);
    // A natural break counts only in the second half, so the cut keeps most of the budget.
    const std::uint64_t half = target / 2;
    if (const std::size_t nl = head.rfind('\n'); nl != std::string_view::npos && nl > half) return nl;
    if (const std::size_t sp = head.rfind(' '); sp != std::string_view::npos && sp > half) return sp;
    return limit;
}

}  // namespace tarvelline::semantic
