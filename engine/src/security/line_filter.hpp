#pragma once
#include <string_view>

namespace tarvelline::security {

// Whether the line filter passes over a line (no rule runs on it). Tested on
// the line without leading and trailing Unicode whitespace: comment lines
// (only when `skip_comment_lines`: detection skips them, redaction does not),
// lines with the word "example", lines containing "placeholder" in any case,
// and lines containing "xxxxx" as written.
bool skipped_by_line_filter(std::string_view line, bool skip_comment_lines);

}  // namespace tarvelline::security
