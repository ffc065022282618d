#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Views of very long lines. Snippets and excerpts are made of whole lines, so
// a minified file whose one line holds thousands of symbols would repeat that
// line once per symbol and the output would grow with the square of the input.
// A line longer than kLongLineBytes is therefore cut to the part that matters
// (the focus: a symbol's own bytes on that line, or a call) and a margin on
// each side; lines of ordinary sources are far shorter and stay whole. A focus
// longer than kLongFocusBytes is cut in its middle too: classes nested on one
// line each have the rest of the line as their own bytes, and kept whole they
// would again add up to the square of the input.
namespace tarvelline::text {

// A line up to this many bytes is always kept whole.
inline constexpr std::size_t kLongLineBytes = 2000;
// Bytes kept on each side of the focus of a longer line.
inline constexpr std::size_t kExcerptMarginBytes = 500;
// A focus on a longer line up to this many bytes is kept whole; a longer one
// keeps its first and its last kExcerptMarginBytes.
inline constexpr std::size_t kLongFocusBytes = 2 * kExcerptMarginBytes;
// Stands in a cut line where bytes were left out: an ellipsis in brackets,
// which no source text uses, so a reader cannot take it for code.
inline constexpr std::string_view kCutMarker = "[\xE2\x80\xA6]";  // "[…]", the ellipsis in UTF-8

// What remains of one line: `head`, then, after a middle cut, `tail`.
struct LineExcerpt {
    std::string_view head;  // a part of the line
    std::string_view tail;  // the part after the middle cut; empty without one
    bool cut_before = false;  // bytes before `head` were left out
    bool cut_middle = false;  // bytes between `head` and `tail` were left out
    bool cut_after = false;   // bytes after the last part were left out

    // The length of the text that append_to writes.
    std::size_t size() const noexcept {
        const std::size_t markers = std::size_t{cut_before} + std::size_t{cut_middle} + std::size_t{cut_after};
        return head.size() + tail.size() + markers * kCutMarker.size();
    }
    // Appends the kept parts, with kCutMarker wherever bytes were left out.
    void append_to(std::string& out) const;
};

// `line` whole when it is at most kLongLineBytes long; otherwise the bytes
// from focus_begin - kExcerptMarginBytes to focus_end + kExcerptMarginBytes,
// clamped to the line and widened to character boundaries (the line may be
// any bytes; a cut never splits a well-formed UTF-8 character). A focus longer
// than kLongFocusBytes leaves out its middle: its first and its last
// kExcerptMarginBytes stay, each widened to character boundaries. An empty
// focus keeps the margin around one point: the line's end for a line before
// the focus's line, its start for a line after it. Offsets past the end of
// the line are clamped, and a focus whose end lies before its begin is empty.
LineExcerpt line_excerpt(std::string_view line, std::size_t focus_begin, std::size_t focus_end) noexcept;

// A part of a text that a view shows with whole lines around it (a symbol):
// its first and last lines, 1-based, and its bytes [begin_byte, end_byte).
struct TextSpan {
    std::uint64_t first_line = 0;
    std::uint64_t last_line = 0;
    std::size_t begin_byte = 0;
    std::size_t end_byte = 0;  // not above begin_byte: the bytes are unknown
};

// What such a view keeps of its 1-based line `number`, `line` being a view
// into `text`: line_excerpt with the span's own bytes on that line as the
// focus; a line before the span keeps its end and one after it its start. A
// span whose bytes are unknown has each of its own lines whole as the focus.
LineExcerpt span_line_excerpt(std::string_view text, std::string_view line, std::uint64_t number,
                              const TextSpan& span) noexcept;

// What such a view keeps of lines `first` to `last` (1-based, each present
// in `lines`, views into `text`): span_line_excerpt of each.
std::vector<LineExcerpt> span_line_excerpts(std::string_view text, const std::vector<std::string_view>& lines,
                                            std::uint64_t first, std::uint64_t last, const TextSpan& span);

// Appends the excerpts, each as LineExcerpt::append_to writes it, joined with "\n".
void append_excerpt_lines(std::string& out, const std::vector<LineExcerpt>& excerpts);

// Appends lines `first` to `last` as such a view of `span` shows them:
// span_line_excerpts joined by append_excerpt_lines.
void append_span_lines(std::string& out, std::string_view text, const std::vector<std::string_view>& lines,
                       std::uint64_t first, std::uint64_t last, const TextSpan& span);

}  // namespace tarvelline::text
