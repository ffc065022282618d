#pragma once
#include <optional>
#include <string_view>

#include <tree_sitter/api.h>

namespace tarvelline::parser::details {

class DetailContext;

// JavaScript and TypeScript functions defined by assignment (`x.f = function
// ...`, `X.prototype.f = ...`): the assignment a definition stands for, which
// is the statement's own or the definition itself (one of a comma expression
// or a later link of a chain); a null node for any other definition.
TSNode defining_assignment(TSNode definition, const DetailContext& context);

// The last name of the object a member is written on: `x` of `x.name`, `b` of
// `a.b.name`; nothing when `target` is no member expression or its object is
// neither a name nor a member (`this`, a call, an index).
std::optional<std::string_view> member_owner(TSNode target, const DetailContext& context);

}  // namespace tarvelline::parser::details
