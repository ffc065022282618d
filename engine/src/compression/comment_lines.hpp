#pragma once
#include <memory>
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

namespace comments {
class CommentScanner;
}

// Reads a text's lines in order, from a line that starts outside any string or
// comment, and tells which bytes of each are code in `dialect`: the bytes of
// strings and comments are not (the quote or comment opener itself is).
class CodeBytes {
public:
    explicit CodeBytes(CommentDialect dialect);
    ~CodeBytes();
    CodeBytes(const CodeBytes&) = delete;
    CodeBytes& operator=(const CodeBytes&) = delete;

    // The mask of the next line: one entry per byte, true for code. Valid until the next call.
    const std::vector<bool>& next(std::string_view line);

private:
    std::unique_ptr<comments::CommentScanner> scanner_;
    std::vector<bool> mask_;
};

}  // namespace tarvelline::compression
