/*
 * Cuts long lines down to a focus and its margins: line_excerpt does the cutting,
 * span_line_excerpt turns a span's offsets in the text into a focus on one line,
 * span_line_excerpts applies that to a range of lines, and the append functions write the results
 * with cut markers where bytes were left out.
 */
#include "text/line_excerpt.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace tarvelline::text {

void LineExcerpt::append_to(std::string& out) const {
    if (cut_before) out += kCutMarker;
    out += head;
    if (cut_middle) out += kCutMarker;
    out += tail;
    if (cut_after) out += kCutMarker;
}

LineExcerpt line_excerpt(std::string_view line, std::size_t focus_begin, std::size_t focus_end) noexcept {
    if (line.size() <= kLongLineBytes) return {line, {}, false, false, false};
    const std::size_t begin_at = std::min(focus_begin, line.size());
    // Clamping end_at to no less than begin_at makes a reversed focus empty at its begin.
    const std::size_t end_at = std::clamp(focus_end, begin_at, line.size());
    const std::size_t begin =
        char_boundary_at_or_before(line, begin_at > kExcerptMarginBytes ? begin_at - kExcerptMarginBytes : 0);
    // The min keeps end_at plus the margin within the line. Example: a 5000-byte line with focus
    // [3000, 3100) keeps [2500, 3600), cut on both sides.
    const std::size_t end = char_boundary_at_or_after(line, std::min(line.size() - end_at, kExcerptMarginBytes) + end_at);
    LineExcerpt excerpt{line.substr(begin, end - begin), {}, begin > 0, false, end < line.size()};
    if (end_at - begin_at > kLongFocusBytes) {
        // Example: focus [100, 4000) on a long line gives begin 0, end 4500, head [0, 600) and
        // tail [3500, 4500).
        const std::size_t head_end = char_boundary_at_or_after(line, begin_at + kExcerptMarginBytes);
        const std::size_t tail_begin = char_boundary_at_or_before(line, end_at - kExcerptMarginBytes);
        // Widening to boundaries may close the gap (malformed bytes only).
        if (head_end < tail_begin) {
            excerpt.head = line.substr(begin, head_end - begin);
            excerpt.tail = line.substr(tail_begin, end - tail_begin);
            excerpt.cut_middle = true;
        }
    }
    return excerpt;
}

LineExcerpt span_line_excerpt(std::string_view text, std::string_view line, std::uint64_t number,
                              const TextSpan& span) noexcept {
    if (number < span.first_line) return line_excerpt(line, line.size(), line.size());
    if (number > span.last_line) return line_excerpt(line, 0, 0);
    // Unknown bytes make the whole line the focus, so a long line still gets a middle cut.
    if (span.end_byte <= span.begin_byte) return line_excerpt(line, 0, line.size());
    const auto offset = static_cast<std::size_t>(line.data() - text.data());
    // Offsets are made relative to the line; one before the line's start becomes 0, and one past
    // its end is clamped by line_excerpt.
    const auto on_line = [&](std::size_t byte) { return byte > offset ? byte - offset : 0; };
    return line_excerpt(line, on_line(span.begin_byte), on_line(span.end_byte));
}

std::vector<LineExcerpt> span_line_excerpts(std::string_view text, const std::vector<std::string_view>& lines,
                                            std::uint64_t first, std::uint64_t last, const TextSpan& span) {
    std::vector<LineExcerpt> kept;
    // Line numbers are 1-based, so a first of 0 yields no lines.
    if (first == 0 || last < first) return kept;
    kept.reserve(last - first + 1);
    for (std::uint64_t number = first; number <= last; ++number) {
        kept.push_back(span_line_excerpt(text, lines[number - 1], number, span));
    }
    return kept;
}

void append_excerpt_lines(std::string& out, const std::vector<LineExcerpt>& excerpts) {
    std::size_t size = out.size();
    // Counts one newline per excerpt, one more than the joins need.
    for (const LineExcerpt& excerpt : excerpts) size += excerpt.size() + 1;
    out.reserve(size);
    for (std::size_t i = 0; i < excerpts.size(); ++i) {
        if (i > 0) out += '\n';
        excerpts[i].append_to(out);
    }
}

void append_span_lines(std::string& out, std::string_view text, const std::vector<std::string_view>& lines,
                       std::uint64_t first, std::uint64_t last, const TextSpan& span) {
    append_excerpt_lines(out, span_line_excerpts(text, lines, first, last, span));
}

}  // namespace tarvelline::text
