#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/text_lines.hpp"

// The line numbering shared by the XML, Markdown, TOON and plain formatters.
// Packed content carries the file's own line numbers beside it (compression
// records them at every level). Content without them is numbered from 1,
// unless it arrives as "12:text" lines (kept-number mode): then it keeps the
// numbers it carries.
namespace tarvelline::output {

// The number column of a numbered line in the XML, Markdown and plain
// formats: `number` right-aligned in four places (four spaces for a line
// without one), then `separator`.
void append_number_column(std::string& out, std::optional<std::uint64_t> number, std::string_view separator);

// `text` as an unsigned 32-bit decimal number: digits with at most one leading
// '+'; empty text, a lone sign, a '-', any other character or overflow fail.
std::optional<std::uint32_t> parse_line_number(std::string_view text);

// A line of the form "<number>:<rest>", split at its first ':'.
struct NumberPrefix {
    std::uint32_t number;
    std::string_view rest;
};
std::optional<NumberPrefix> split_number_prefix(std::string_view line);

// True when the first line of `content` carries its own number (kept-number
// mode); false for counting mode, also for content without lines.
bool carries_own_line_numbers(std::string_view content);

// Calls `fn(number, text)` for each line of `content`, `number` empty for a
// line that carries none.
//
// Content that compression rewrote comes with `numbers`, the file's own
// number of each of its lines: every line gets its number, a line that
// compression wrote (number 0) none, and its whole text.
//
// Content as read has no `numbers`. In counting mode (or when
// `keep_own_numbers` is false) every line comes with its 1-based position and
// its whole text. In kept-number mode a line with a number prefix comes with
// that number and the text after its first ':', any other line with no number
// and its whole text.
template <class Fn>
void for_each_numbered_line(std::string_view content, const std::optional<std::vector<std::uint32_t>>& numbers,
                            bool keep_own_numbers, Fn&& fn) {
    if (numbers) {
        std::size_t index = 0;
        for_each_line(content, [&](std::string_view line) {
            const std::uint32_t number = index < numbers->size() ? (*numbers)[index] : 0;
            ++index;
            fn(number != 0 ? std::optional<std::uint64_t>(number) : std::nullopt, line);
        });
        return;
    }
    if (keep_own_numbers && carries_own_line_numbers(content)) {
        for_each_line(content, [&](std::string_view line) {
            if (const auto prefix = split_number_prefix(line)) {
                fn(std::optional<std::uint64_t>(prefix->number), prefix->rest);
            } else {
                fn(std::optional<std::uint64_t>(), line);
            }
        });
        return;
    }
    std::uint64_t position = 0;
    for_each_line(content, [&](std::string_view line) { fn(std::optional<std::uint64_t>(++position), line); });
}

}  // namespace tarvelline::output
