/*
 * Splits text into line views and joins views back, though the two are not inverses: "a\r\nb\n"
 * splits to "a" and "b" and joins as "a\nb".
 */
#include "compression/lines.hpp"

namespace tarvelline::compression {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::size_t end = nl;
        // Only a "\r" directly before "\n" is dropped, so a last line "a\r" without "\n" keeps its
        // "\r".
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
    return lines;
}

std::string join_lines(const std::vector<std::string_view>& lines) {
    // Reserves the exact size: every line's length plus one separator between neighbours.
    std::size_t total = lines.empty() ? 0 : lines.size() - 1;
    for (auto l : lines) total += l.size();
    std::string out;
    out.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out.push_back('\n');
        out.append(lines[i]);
    }
    return out;
}

}  // namespace tarvelline::compression
