#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "text/copied_text.hpp"

// The two folds that run before chunking; each gives a result only when the
// text is dominated by one repeated pattern or one repeated line. A result is
// built from copies of the text and notes of its own.
namespace tarvelline::semantic {

// Texts shorter than this are never folded.
inline constexpr std::size_t kMinFoldLength = 200;

// Folds a text that starts with at least three copies of a short pattern
// (period 1 to 100 bytes) covering 80% of it, showing ceil(copies x ratio)
// copies (1 to 5) and a note. The shortest qualifying period wins.
std::optional<text::CopiedText> fold_repeated_pattern(std::string_view text, float budget_ratio);

// Folds every run of the most frequent non-blank line into one copy and a note,
// when that line makes up at least half of the lines (and three of them) and
// the folded text is shorter than half the input. Line ends become "\n".
std::optional<text::CopiedText> fold_repeated_line(std::string_view text);

}  // namespace tarvelline::semantic
