#pragma once
#include <string_view>
#include <vector>

#include "text/copied_text.hpp"

namespace tarvelline::compression {

// Each filter keeps some lines of `text`, untrimmed and whole, joined with
// "\n"; the result remembers which source lines it copied. Where a filter
// tests a line's trimmed form, Unicode white space is removed at both ends.

// Minimal: the lines that are not blank.
text::CopiedText keep_non_blank_lines(std::string_view text);

// Balanced: of `lines`, the lines of `text` as split_lines gives them, those
// that are neither blank nor marked in `comments` (a flag for each line, as
// whole_line_comments gives them).
text::CopiedText keep_code_lines(std::string_view text, const std::vector<std::string_view>& lines,
                                 const std::vector<bool>& comments);

// Aggressive / extreme, and the focused level's fallback: the lines that start
// with a declaration keyword such as "fn ", "def ", "class " or "export ".
text::CopiedText keep_declaration_lines(std::string_view text);

}  // namespace tarvelline::compression
