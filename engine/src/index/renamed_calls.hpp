#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/import_aliases.hpp"
#include "index/source_lines.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// A call that a file writes under a name other than that of the function it
// reaches, as the call graph links it.
struct RenamedCall {
    std::string name;      // the name the call writes
    std::string receiver;  // the object written before it and "." (`logger` in `logger.log(`); empty: a bare call
    std::uint32_t scope = kNoFunction;  // the function in whose body the name is bound; kNoFunction: the whole file

    friend bool operator==(const RenamedCall&, const RenamedCall&) = default;
    friend auto operator<=>(const RenamedCall&, const RenamedCall&) = default;
};

// The renamed calls of a function named `callee` that `file` of `index` may
// write, read from the file's text again (through `sources`) as the build
// read it:
// - Python, JavaScript, TypeScript and Rust: each import alias the file binds
//   to `callee` (import_aliases.hpp), called bare: `_is_prepared(` after
//   "from .utils import is_prepared as _is_prepared".
// - JavaScript and TypeScript: each property of an object literal whose value
//   is `callee`, or an alias of it in the object's file, called on that
//   object (`logger.log(` after "const logger = { log: warn }"): an object of
//   the file itself, or one that a named import of the file brings from the
//   file it resolves to (`utils.log(` after "import { utils } from './u'").
// Sorted and each once. A file that cannot be read or parsed adds nothing.
// Runs on the calling thread, whose own parser it borrows
// (parser/thread_parser.hpp).
std::vector<RenamedCall> renamed_calls(const SymbolIndex& index, const IndexFile& file, std::string_view callee,
                                       SourceLineCache& sources);

}  // namespace tarvelline::index
