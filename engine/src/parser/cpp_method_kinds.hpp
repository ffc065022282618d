#pragma once
#include <string_view>
#include <vector>

#include "model/symbol.hpp"
#include "parser/definition_details.hpp"

namespace tarvelline::parser {

// Extraction takes every C++ definition named like a member (`A::f`, a field
// name, an operator, a destructor) for a method; this settles which of them
// are. A definition under a qualified name is a method when its qualifier is
// a class as far as its file shows: a class or struct of that name in the
// file, or a qualifier written with template arguments or used by a
// constructor or destructor definition of the file; otherwise `A::f` may as
// well be a function of namespace A, and it stays a function. A definition
// under an unqualified name is a method when it is written in a class body
// (an operator or friend defined elsewhere is a function). Only the kind of
// Method symbols changes; `definitions` maps the symbols to their nodes.
void settle_cpp_method_kinds(std::vector<model::Symbol>& symbols, const std::vector<PendingDefinition>& definitions,
                             std::string_view source);

}  // namespace tarvelline::parser
