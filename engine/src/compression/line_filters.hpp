#pragma once
#include <string>
#include <string_view>

namespace tarvelline::compression {

// Each filter keeps the lines whose trimmed form (Unicode white space removed
// at both ends) passes its test, untrimmed, joined with "\n".

// Minimal: the lines that are not blank.
std::string keep_non_blank_lines(std::string_view text);

// Balanced: the non-blank lines that start with none of "#", "//", "/*", "*".
std::string keep_code_lines(std::string_view text);

// Aggressive / extreme, and the focused level's fallback: the lines that start
// with a declaration keyword such as "fn ", "def ", "class " or "export ".
std::string keep_declaration_lines(std::string_view text);

}  // namespace tarvelline::compression
