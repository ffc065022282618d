#pragma once
#include <cstdint>
#include <string>

#include "model/result.hpp"

namespace tarvelline::parser {

// The error of symbol extraction. Callers drop it and carry on without symbols.
struct ParseError {
    enum class Kind : std::uint8_t { UnsupportedLanguage, ParseFailed, QueryFailed };
    Kind kind;
    std::string text;
};

// A value or the ParseError that prevented it.
template <class T>
using ParseResult = model::Result<T, ParseError>;

}  // namespace tarvelline::parser
