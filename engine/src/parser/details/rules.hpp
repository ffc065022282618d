#pragma once
#include <optional>
#include <string>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/definition_details.hpp"
#include "parser/details/detail_context.hpp"

// The per-definition rules over a shared DetailContext. The public helpers of
// definition_details.hpp wrap them with a context of their own.
namespace tarvelline::parser::details {

std::optional<std::string> signature_of(TSNode definition, DetailContext& context);
std::optional<std::string> docstring_of(TSNode definition, DetailContext& context);
std::optional<std::string> parent_name_of(TSNode definition, DetailContext& context);
model::Visibility visibility_of(TSNode definition, DetailContext& context);
// The list is the context's (see DetailContext::names_of).
CallList calls_of(TSNode definition, DetailContext& context);
Inheritance inheritance_of(TSNode definition, DetailContext& context);

}  // namespace tarvelline::parser::details
