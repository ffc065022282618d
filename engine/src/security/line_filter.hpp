#pragma once
#include <string_view>

namespace tarvelline::security {

// Whether the findings report passes over a line (no rule runs on it). Tested
// on the line without leading and trailing Unicode whitespace: comment lines,
// lines with the word "example", lines containing "placeholder" in any case,
// and lines containing "xxxxx" as written. The filter keeps likely false alarms
// out of findings; redaction does not use it.
bool skipped_by_line_filter(std::string_view line);

}  // namespace tarvelline::security
