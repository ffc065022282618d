#pragma once
#include "parser/language.hpp"

struct TSLanguage;

namespace tarvelline::parser {

// The linked tree-sitter grammar of a language; null for F#, which has none.
const TSLanguage* grammar_for(Language language);

}  // namespace tarvelline::parser
