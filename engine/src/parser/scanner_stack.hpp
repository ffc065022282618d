#pragma once
#include <cstddef>
#include <string_view>

#include "parser/language.hpp"

namespace tarvelline::parser {

// The stack that the grammar's scanner may need to parse `text` as
// `language`, or 0 when any thread's own stack is enough: OCaml's scanner
// follows nested comments by recursion (see kScannerNestingInline), as deep
// as the text has comment openers at most.
std::size_t scanner_stack_bytes(std::string_view text, Language language);

}  // namespace tarvelline::parser
