#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelline::parser::details {

// `text` with every line feed replaced by one space; carriage returns stay.
std::string fold_line_feeds(std::string_view text);

// `text` without `prefix` repeated back to back at its start / `suffix` at its end.
std::string_view strip_leading_repeated(std::string_view text, std::string_view prefix) noexcept;
std::string_view strip_trailing_repeated(std::string_view text, std::string_view suffix) noexcept;

// Moves `end` back to the first byte of the UTF-8 character it falls inside,
// never below `floor`; an `end` on a character boundary stays.
std::size_t back_to_char_boundary(std::string_view text, std::size_t end, std::size_t floor = 0) noexcept;

bool starts_with(std::string_view text, std::string_view prefix) noexcept;
bool contains(std::string_view text, std::string_view part) noexcept;

}  // namespace tarvelline::parser::details
