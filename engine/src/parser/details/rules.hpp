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

// Read from the start of `head`, the node that holds the definition's own
// head (declared_function.hpp's function_head; the definition itself elsewhere).
std::optional<std::string> signature_of(TSNode definition, TSNode head, DetailContext& context);
std::optional<std::string> docstring_of(TSNode definition, DetailContext& context);
std::optional<std::string> parent_name_of(TSNode definition, DetailContext& context);
model::Visibility visibility_of(TSNode definition, DetailContext& context);
// Rust: whether a function is written in a trait or in an impl of a trait,
// where it is as visible as the trait whatever its own modifiers say.
bool opened_by_trait(TSNode definition, DetailContext& context);
// C++: whether the nearest linkage specification around a definition, within
// its namespaces, is `extern "C"` (c_linkage_set_by).
bool has_c_linkage(TSNode definition, DetailContext& context);
// C#: the full name of a class, struct, interface or record declared
// `partial` (model::Symbol::partial_type); empty for any other definition.
std::string partial_type_of(TSNode definition, DetailContext& context);
// The list is the context's (see DetailContext::names_of).
CallList calls_of(TSNode definition, DetailContext& context);
Inheritance inheritance_of(TSNode definition, DetailContext& context);
// Rust and C++ functions and methods: the names a qualified call may write
// just before the definition's name, and how many of the last of them name
// modules or namespaces (model::Symbol::qualifiers, module_qualifiers);
// JavaScript and TypeScript functions that belong to an object (assigned to
// a member, `_.each = function ...`; a property of an object literal; a
// member assigned to `this`): the object's name, empty when the object has
// none (a literal passed or returned), and where that object is defined
// when it has a name; none for other languages.
struct Qualifiers {
    std::vector<std::string> names;
    std::uint32_t modules = 0;
    model::ObjectScope object_scope;
};
Qualifiers qualifiers_of(TSNode definition, DetailContext& context);

}  // namespace tarvelline::parser::details
