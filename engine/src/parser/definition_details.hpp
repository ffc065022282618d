#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/language.hpp"
#include "parser/symbol.hpp"

namespace tarvelline::parser {

// Per-definition helpers. Each takes the definition node and the whole source
// text of the file, never fails, and treats a node text that is not valid
// UTF-8 as absent.
std::optional<std::string> extract_signature(TSNode definition, std::string_view source, Language language);
std::optional<std::string> extract_docstring(TSNode definition, std::string_view source, Language language);
std::optional<std::string> find_parent_name(TSNode definition, std::string_view source);
Visibility extract_visibility(TSNode definition, std::string_view source, Language language);
std::vector<std::string> extract_calls(TSNode definition, std::string_view source, Language language);

struct Inheritance {
    std::optional<std::string> extends;
    std::vector<std::string> implements;
};
Inheritance extract_inheritance(TSNode definition, std::string_view source, Language language);

// Fills signature, docstring, parent, visibility, calls, extends and
// implements of a definition whose name, kind and lines are already set,
// calling the helpers in that order and only those that apply to its kind.
void fill_definition_details(Symbol& symbol, TSNode definition, std::string_view source, Language language);

}  // namespace tarvelline::parser
