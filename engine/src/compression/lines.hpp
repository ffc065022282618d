#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::compression {

// The lines of a text: split at each "\n", a "\r" directly before it removed
// with it; a final "\n" opens no further line and the empty text has none.
std::vector<std::string_view> split_lines(std::string_view text);

// The lines joined with a single "\n" between them and none after the last.
std::string join_lines(const std::vector<std::string_view>& lines);

}  // namespace tarvelline::compression
