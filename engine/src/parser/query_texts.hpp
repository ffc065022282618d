#pragma once
#include <optional>
#include <string_view>

#include "parser/language.hpp"

namespace tarvelline::parser {

// The symbol query (compiled and kept, never run) and the super-query
// (definitions plus imports, the one extraction runs) of a language.
struct QueryTexts {
    std::string_view symbols;
    std::string_view super;
};

// Absent for F#, which has no grammar.
std::optional<QueryTexts> query_texts(Language language);

}  // namespace tarvelline::parser
