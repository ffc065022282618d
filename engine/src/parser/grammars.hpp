#pragma once
#include "parser/language.hpp"

struct TSLanguage;

namespace tarvelline::parser {

// The tree-sitter grammar of a language, as linked and guarded for hostile
// text (see guarded_grammar.hpp); null for F#, which has none.
const TSLanguage* grammar_for(Language language);

}  // namespace tarvelline::parser
