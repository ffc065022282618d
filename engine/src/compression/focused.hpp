#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/symbol.hpp"
#include "text/copied_text.hpp"

namespace tarvelline::compression {

// The lines of a file shown for a group of symbols (1-based, inclusive), with
// the labels ("function: main") of the symbols it shows, in order of addition.
struct FocusRange {
    std::vector<std::string> labels;
    std::uint32_t start_line = 0;
    std::uint32_t end_line = 0;
};

// Stable sort by start line, so ranges starting together keep their order.
void sort_focus_ranges_by_start_line(std::vector<FocusRange>& ranges);

// The focused level for one file: the code around its main symbols (public
// functions and types, else its first non-import symbols), two lines of
// context each, touching ranges merged under one "// Focused symbols:" header,
// then the signatures of symbols without usable lines. Falls back to the
// declaration lines when nothing can be shown. The headers, separators and
// signatures are the level's own text; the code lines are copies of the file's.
text::CopiedText focused_content(std::string_view content, const std::vector<model::Symbol>& symbols);

}  // namespace tarvelline::compression
