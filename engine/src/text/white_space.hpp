#pragma once
#include <string_view>
#include <vector>

namespace tarvelline::text {

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// `s` without leading / trailing / both White_Space characters. Works on UTF-8;
// a byte that does not start a valid white-space character stops the trim.
std::string_view trim_start_white_space(std::string_view s);
std::string_view trim_end_white_space(std::string_view s);
std::string_view trim_white_space(std::string_view s);

// True when every character of `s` is White_Space (also for the empty text).
inline bool is_all_white_space(std::string_view s) { return trim_start_white_space(s).empty(); }

// The parts of `s` between runs of White_Space characters; none for a text
// that is all white space.
std::vector<std::string_view> split_white_space(std::string_view s);

}  // namespace tarvelline::text
