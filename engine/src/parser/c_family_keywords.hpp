#pragma once
#include <string_view>

#include "parser/language.hpp"

namespace tarvelline::parser {

// Whether `name` is a keyword of C (for Language::C) or C++ (for
// Language::Cpp); false for every other language. The grammars read a keyword
// as a plain identifier wherever the keyword itself cannot stand, so that a
// macro call with no semicolon before a statement (`CHECK(x)` then
// `if (x != y) {`) parses as a function named `if`: a definition under such a
// name is a misparse, and what it holds belongs to the code around it.
bool is_c_family_keyword(Language language, std::string_view name) noexcept;

}  // namespace tarvelline::parser
