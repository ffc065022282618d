#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "index/types.hpp"

namespace tarvelline::index {

// A name that an import statement binds to the module it imports, so that a
// call written on that name is a call into the module:
// - Python: "import a.b as c" binds c; "import a.b" binds a and, for calls
//   written `a.b.f()`, the whole path a.b; "from m import x as y" binds y and
//   "from m import x" x, each to the item x of the record m (whether x is a
//   module is for the resolver to say).
// - JavaScript and TypeScript: "import u from", "import * as u from" (also
//   after a default name: "import d, * as u from"), "const u = require(...)"
//   (var, let, a plain assignment, or a later declarator of a list; not when
//   the result is called or a member of it taken) and "import u = require(...)"
//   bind u. "import type" binds nothing.
//   Named imports ("import { a, b as c } from", also after a default name)
//   and destructuring ("const { a, b: c } = require(...)") bind each name to
//   the one thing of that name the module exports (`imported`: a binds a, c
//   binds b), not to the module; type-only names and "default" bind nothing.
// - Rust: "use p::a as b" binds b to the thing the path names (`imported` a);
//   a path without "as" binds nothing here (its last segment is its name).
// - Go: `import f "path"` binds f, also "_" and "."; a path written without a
//   name binds the package's own name, which only the package's files tell
//   (ImportNames::package), so no binding is recorded for it.
struct ImportBinding {
    static constexpr std::uint32_t kWholeModule = std::numeric_limits<std::uint32_t>::max();
    std::string name;
    std::uint32_t import = 0;           // the record's position among the file's imports
    std::uint32_t item = kWholeModule;  // Python "from m import x": x's position among the record's items
    std::string imported;               // JavaScript, TypeScript, Rust: the exported name bound; empty for a module

    friend bool operator==(const ImportBinding&, const ImportBinding&) = default;
};

// What a file's import statements bind, beside their records.
struct ImportNames {
    std::vector<ImportBinding> bindings;  // by record position, item, name, then imported name; each once
    // Go: the name of the file's package clause; Java: the dotted name of
    // its package declaration; else empty.
    std::string package;

    friend bool operator==(const ImportNames&, const ImportNames&) = default;
};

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
//
// With `names`, it also receives what the statements bind (ImportNames).
std::vector<Import> extract_imports(std::string_view text, IndexLanguage language, ImportNames* names = nullptr);

}  // namespace tarvelline::index
