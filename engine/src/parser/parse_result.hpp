#pragma once

#include "model/result.hpp"
#include "parser/symbol.hpp"

namespace tarvelline::parser {

// A value or the ParseError that prevented it.
template <class T>
using ParseResult = model::Result<T, ParseError>;

}  // namespace tarvelline::parser
