/*
 * Supplies the number column and the parsing of "<number>:<text>" prefixes used when line-numbered
 * output is rendered.
 */
#include "output/numbered_lines.hpp"

#include <limits>

#include "output/text_out.hpp"

namespace tarvelline::output {

void append_number_column(std::string& out, std::optional<std::uint64_t> number, std::string_view separator) {
    // A missing number still takes four spaces, so the text column stays aligned.
    if (number) append_padded(out, *number, 4);
    else out.append(4, ' ');
    out.append(separator);
}

std::optional<std::uint32_t> parse_line_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the u64 never overflows: "4294967295" parses, "4294967296"
        // fails, and "+007" gives 7.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<NumberPrefix> split_number_prefix(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto number = parse_line_number(line.substr(0, colon));
    if (!number) return std::nullopt;
    // "12:int x" gives 12 and "int x"; "a:b" and a line without ':' give nothing.
    return NumberPrefix{*number, line.substr(colon + 1)};
}

bool carries_own_line_numbers(std::string_view content) {
    // Only the first line decides. The test looks no further than its first
    // ':', so a line-ending "\r" after the colon cannot change the answer.
    if (content.empty()) return false;
    const std::size_t nl = content.find('\n');
    std::string_view first = content.substr(0, nl);
    // Without a line feed the whole content is the first line and is tested as it is.
    if (nl != std::string_view::npos && !first.empty() && first.back() == '\r') first.remove_suffix(1);
    return split_number_prefix(first).has_value();
}

}  // namespace tarvelline::output
