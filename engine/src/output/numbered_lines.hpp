#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "output/text_lines.hpp"

// The line numbering shared by the XML, Markdown, TOON and plain formatters.
// Content that went through a compression level that keeps line numbers
// arrives as "12:text" lines; such content keeps its own numbers, anything
// else is numbered from 1.
namespace tarvelline::output {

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

// Calls `fn(number, text)` for each line of `content`. In counting mode (or
// when `keep_own_numbers` is false) every line comes with its 1-based position
// and its whole text. In kept-number mode a line with a number prefix comes
// with that number and the text after its first ':', any other line with no
// number and its whole text.
template <class Fn>
void for_each_numbered_line(std::string_view content, bool keep_own_numbers, Fn&& fn) {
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
