#include <algorithm>
#include <cmath>

#include "semantic/float_count.hpp"
#include "semantic/folding.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::semantic {
namespace {

constexpr std::size_t kMaxPeriod = 100;
constexpr std::uint64_t kMinCopies = 3;
constexpr float kMinCoverage = 0.8f;

// Copies of text[0, period) laid end to end from the start; a copy must end on
// a character boundary to count.
std::uint64_t count_leading_copies(std::string_view text, std::size_t period) {
    const std::string_view pattern = text.substr(0, period);
    std::uint64_t copies = 1;
    for (std::size_t at = period; at + period <= text.size(); at += period) {
        if (text.compare(at, period, pattern) != 0 || !text::is_char_boundary(text, at + period)) break;
        ++copies;
    }
    return copies;
}

// ceil(copies x ratio) limited to 1..5; a NaN ratio passes the limits unchanged
// and so shows no copy at all.
std::uint64_t copies_to_show(std::uint64_t copies, float budget_ratio) {
    float shown = std::ceil(to_f32(copies) * budget_ratio);
    if (shown < 1.0f) shown = 1.0f;
    if (shown > 5.0f) shown = 5.0f;
    return saturating_count(shown);
}

}  // namespace

std::optional<text::CopiedText> fold_repeated_pattern(std::string_view text, float budget_ratio) {
    const std::size_t len = text.size();
    if (len < kMinFoldLength) return std::nullopt;
    const std::size_t max_period = std::min(len / 3, kMaxPeriod);
    for (std::size_t period = 1; period <= max_period; ++period) {
        if (!text::is_char_boundary(text, period)) continue;
        const std::string_view pattern = text.substr(0, period);
        if (text::is_all_white_space(pattern)) continue;
        const std::uint64_t copies = count_leading_copies(text, period);
        const std::uint64_t covered = copies * period;
        if (copies < kMinCopies || !(to_f32(covered) / to_f32(len) >= kMinCoverage)) continue;

        const std::uint64_t shown = copies_to_show(copies, budget_ratio);
        text::CopiedText result(text);
        if (shown <= copies) {
            // The copies shown are the text's own first bytes.
            result.copy(text::trim_end_white_space(text.substr(0, period * shown)));
        } else {
            std::string head;
            head.reserve(period * shown);
            for (std::uint64_t i = 0; i < shown; ++i) head.append(pattern);
            result.write(text::trim_end_white_space(head));
        }
        result.write("\n/* ... pattern repeated ");
        result.write(std::to_string(copies));
        result.write(" times (showing ");
        result.write(std::to_string(shown));
        result.write(") ... */");
        if (covered < len) {
            result.write('\n');
            result.copy(text::trim_white_space(text.substr(covered)));
        }
        return result;
    }
    return std::nullopt;
}

}  // namespace tarvelline::semantic
