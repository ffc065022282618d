#pragma once

struct TSLanguage;

namespace tarvelline::parser {

// Fills `into` with the language record of `grammar`: the bytes that a grammar
// of its ABI version defines, and zeros past them, where the runtime reads no
// field for such a grammar. Every table stays the grammar's own.
void copy_language_record(const TSLanguage& grammar, TSLanguage& into);

}  // namespace tarvelline::parser
