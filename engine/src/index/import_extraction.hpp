#pragma once
#include <string_view>
#include <vector>

#include "index/types.hpp"

namespace tarvelline::index {

// The import statements of one file's text (UTF-8), found by the import
// patterns (patterns.hpp): Rust, Python, JavaScript, TypeScript, Go and Java;
// any other language gives an empty list without touching a pattern.
//
// Each line (split at "\n", a "\r" before it dropped, numbered from 1) is
// searched for the first match of each of the language's line patterns in
// turn; JavaScript and TypeScript then search the whole text for imports
// spread over several lines. Records come in line order (pattern order within
// a line), the whole-text ones after them; JavaScript and TypeScript keep only
// the first record of each source text. Every record has its line as start
// and end, columns 0, no resolved file and no items; `is_external` only for
// JavaScript, TypeScript and Go sources that start with neither ".", "/" nor
// "src/". Never fails; safe to call from many threads at once.
std::vector<Import> extract_imports(std::string_view text, IndexLanguage language);

}  // namespace tarvelline::index
