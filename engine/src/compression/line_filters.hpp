#pragma once
#include <optional>
#include <string_view>

#include "compression/comment_dialect.hpp"
#include "text/copied_text.hpp"

namespace tarvelline::compression {

// Each filter keeps some lines of `text`, untrimmed and whole, joined with
// "\n"; the result remembers which source lines it copied. Where a filter
// tests a line's trimmed form, Unicode white space is removed at both ends.

// Minimal: the lines that are not blank.
text::CopiedText keep_non_blank_lines(std::string_view text);

// Balanced: the lines that are neither blank nor, in the file's comment
// dialect, whole-line comments. Without a dialect only blank lines go.
text::CopiedText keep_code_lines(std::string_view text, std::optional<CommentDialect> dialect);

// Aggressive / extreme, and the focused level's fallback: the lines that start
// with a declaration keyword such as "fn ", "def ", "class " or "export ".
text::CopiedText keep_declaration_lines(std::string_view text);

}  // namespace tarvelline::compression
