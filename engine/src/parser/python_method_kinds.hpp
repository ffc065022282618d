#pragma once
#include <string_view>
#include <vector>

#include "model/symbol.hpp"
#include "parser/definition_details.hpp"

namespace tarvelline::parser {

// A Python function is a method of the class whose body it is written in,
// also where if, try and with statements (and their elif, else, except and
// finally clauses) of that body hold it, at any depth: the class body runs
// them and keeps the function as an attribute. The queries name a function
// written directly in a class body a method; this settles the functions
// written in those statements. A function in a loop, or in another function,
// stays a function. Only the kind of Function symbols changes; `definitions`
// maps the symbols to their nodes.
void settle_python_method_kinds(std::vector<model::Symbol>& symbols, const std::vector<PendingDefinition>& definitions,
                                std::string_view source);

}  // namespace tarvelline::parser
