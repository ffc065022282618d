#pragma once
#include <string_view>

#include "parser/language.hpp"

namespace tarvelline::parser::details {

// Whether `name` is one of the common built-ins of `language` that are never
// recorded as calls; compared byte for byte, case included.
bool is_builtin_callee(Language language, std::string_view name) noexcept;

}  // namespace tarvelline::parser::details
