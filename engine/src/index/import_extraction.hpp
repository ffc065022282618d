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
// turn; JavaScript and TypeScript then search the whole text for imports,
// then for re-exports, spread over several lines. One record per imported
// module:
// - Python: "import a.b as c, d" gives a.b and d; "from m import x, y" gives
//   m with the items x and y (also from a parenthesised list over several
//   lines or lines continued by a backslash; "*" is no item).
// - Rust: a use tree, after "pub" or "pub(...)" too and up to its ";" on any
//   line, gives one record per path ("use a::{b, c::{self, D as E}};" gives
//   a::b, a::c and a::c::D); a text that is not a path tree gives nothing.
// - Go: a single import gives its path, a grouped block each line's path
//   (with that line's number).
// - JavaScript and TypeScript: "import ... from", require(...), a re-export
//   ("export * from", "export * as ns from", "export { a } from"), a bare
//   "import 'm'" at the line start and import('m') of a string literal.
// - Java: "import a.b.C;", "import static a.b.C.m;" (a.b.C.m), and the
//   wildcards "import a.b.*;" and "import static a.b.C.*;", kept with their
//   ".*" (import_resolution.hpp reads a package from them).
// Records come in line order (pattern order within a line; a Python or Rust
// statement over several lines has the line where it starts), the whole-text ones after
// them; JavaScript and TypeScript keep only the first record of each source
// text. Every record has its line as start and end, columns 0 and no resolved
// file; `is_external` only for JavaScript, TypeScript and Go sources that
// start with neither ".", "/" nor "src/". A statement over several lines is
// read up to 64 KiB; a use tree nested deeper than 64 braces, or expanding to
// more than 1 MiB of paths, gives nothing. Never fails; linear in the text;
// safe to call from many threads at once.
std::vector<Import> extract_imports(std::string_view text, IndexLanguage language);

}  // namespace tarvelline::index
