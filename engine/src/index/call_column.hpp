#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelline::index {

// Where `name` is called on `line`: the byte offset of the first occurrence
// that starts a word (the character before it is no letter, digit or "_"), is
// followed, past any white space, by "(", and is not preceded by a definition
// keyword (the text before it, trimmed, ends in "fn", "def", "func" or
// "function", a plain suffix test). A rejected occurrence is retried from the
// next character, so overlapping occurrences are tried too. Nothing for an
// empty name or when no occurrence qualifies. A text heuristic: it does not
// parse the line.
std::optional<std::uint32_t> find_call_column(std::string_view line, std::string_view name);

}  // namespace tarvelline::index
