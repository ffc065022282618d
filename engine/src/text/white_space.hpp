#pragma once
#include <string_view>

namespace tarvelline::text {

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// `s` without leading / trailing / both White_Space characters. Works on UTF-8;
// a byte that does not start a valid white-space character stops the trim.
std::string_view trim_start_white_space(std::string_view s);
std::string_view trim_end_white_space(std::string_view s);
std::string_view trim_white_space(std::string_view s);

}  // namespace tarvelline::text
