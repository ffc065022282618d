#pragma once
#include <vector>

#include "compression/compression_level.hpp"
#include "model/repository.hpp"

namespace tarvelline::compression {

// For each file, in order, whether each line of its content is a whole-line
// comment by its language (see whole_line_comments); empty for a file without
// content or whose comments are not known.
using CommentLines = std::vector<std::vector<bool>>;

// The comment lines the level drops, for a level that drops them (Balanced;
// nothing for the others). Told on the text as read, before secrets are
// masked: a mask may hide the quote that opens a string, and the string's
// lines would then read as code and its comments. Files in parallel.
CommentLines find_comment_lines(const std::vector<model::RepoFile>& files, CompressionLevel level);

// Rewrites the content of every file that has one for the level (files in
// parallel); files without content are left alone. Every file with content
// also gets the line numbers of its new content: the file's own number of
// each line it kept, 0 for a line the level wrote (at None, 1 to the line
// count), so that no format takes a line's own text for a number. Token
// counts and every other field stay as they are. Never fails.
//
// `comments`, when given, comes from find_comment_lines on the same files
// before their secrets were masked (masking keeps every line break); a file
// whose line count no longer matches is judged on its content as it is.
void apply_compression(std::vector<model::RepoFile>& files, CompressionLevel level,
                       const CommentLines& comments = {});

}  // namespace tarvelline::compression
