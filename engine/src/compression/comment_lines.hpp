#pragma once
#include <string_view>
#include <vector>

#include "compression/comment_dialect.hpp"

namespace tarvelline::compression {

// For each of the lines of a text, in order, whether it is a whole-line
// comment in `dialect`: it holds a comment and, besides, nothing
// but white space. A line that starts inside a string never is, nor is a
// blank line, nor a first line that starts with "#!" (it names the program
// that runs the file). Where the dialect's rules cannot tell, a line counts
// as code.
std::vector<bool> whole_line_comments(const std::vector<std::string_view>& lines, CommentDialect dialect);

}  // namespace tarvelline::compression
