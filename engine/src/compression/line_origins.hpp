#pragma once
#include <cstdint>
#include <vector>

#include "text/copied_text.hpp"

namespace tarvelline::compression {

// For each line of `built.text()` (split as split_lines splits), the 1-based
// number of the source line it shows, or 0 when it shows none: a line counts
// as the source's own only when it was copied whole, from the start of a
// source line to that line's end, within one copied run. Lines written afresh,
// and lines made of part of a source line or of pieces of several, get 0, as
// does a source line beyond 2^32 - 1.
std::vector<std::uint32_t> source_line_numbers(const text::CopiedText& built);

}  // namespace tarvelline::compression
