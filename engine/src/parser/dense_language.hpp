#pragma once
#include <tree_sitter/api.h>

namespace tarvelline::parser {

// A copy of `grammar` whose parse table is dense in every state; `grammar`
// itself when it cannot be copied safely or memory runs short; null while
// another thread is building the copy (ask again later).
//
// Generated grammars store most states compactly, as groups of symbols that a
// lookup scans one by one; error recovery asks a state about every token, so
// a file that the grammar does not fit (a C++ header read as C) spends most of
// its parse in those scans. The dense copy answers each lookup with one index
// and parses identically: every lookup returns the same value, and everything
// else is shared with the grammar. Built once per grammar per process, by the
// first thread that asks, and kept for the life of the process.
const TSLanguage* dense_parse_language(const TSLanguage* grammar);

// The grammar that `language` is the dense copy of; `language` itself when it
// is no such copy.
const TSLanguage* original_grammar(const TSLanguage* language);

}  // namespace tarvelline::parser
