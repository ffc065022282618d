#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <tree_sitter/api.h>

#include "model/symbol.hpp"
#include "parser/details/node_types.hpp"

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

// JavaScript and TypeScript functions that belong to an object no member
// assignment names: a property of an object literal (`name: function () {}`,
// `name: () => x`) belongs to the literal, and a function assigned to a
// member of `this` (`this.name = function () {}`) to the object that the
// nearest function, method or class around it makes (an arrow function keeps
// the `this` of its surroundings). The result is the object's name: the
// variable or the last name of the member the literal is assigned to (`Chrome`
// of `var Chrome = {...}`, `Editor` of `Firebug.Editor = {...}`), the key of
// the property that holds it, the function's or class's own name, or empty
// when the object has none (a literal passed or returned). Nothing for any
// other definition, nor for the accessors of a property descriptor
// (`Object.defineProperty(o, "k", {get: function () {}})`), which no call names. `ancestors` runs from the root to the definition's parent.
std::optional<std::string_view> object_member_owner(TSNode definition, std::span<const TSNode> ancestors,
                                                    const DetailContext& context);

// JavaScript and TypeScript: where the object a function of an object
// belongs to (object_member_owner, a member assignment) is defined
// (model::ObjectScope): the innermost function among `ancestors` (from the
// root to the definition's parent) around the literal or the assignment, or
// for a member assigned to `this`, around the function that decides what
// `this` is; local when the object is a literal held by a variable that
// function declares (`var`, `let`, `const`).
model::ObjectScope object_scope_of(TSNode definition, std::span<const TSNode> ancestors,
                                   const DetailContext& context);

// Whether a node of this type decides what `this` stands for inside it: a
// function other than an arrow function, a method, a class body.
bool decides_this(NodeType type);

// JavaScript and TypeScript: the name of the object `this` stands for inside
// the last of `ancestors` (a node that decides_this; `ancestors` runs from the
// root), as object_member_owner and member assignments name the owners of
// members: when that function is itself a member (`Chrome` in `var Chrome =
// {f: function () { this.g(); }}`, `fx` in `jQuery.fx.tick = function ...`)
// or a function declaration, whose `this` is what it constructs. Nothing
// for a class body or any other function (a callback's `this` is its
// caller's choice), or where the object has no name. `deciders` gives, for
// each of `ancestors`, the position of the nearest one at or above it that
// decides_this, -1 when none.
std::optional<std::string_view> this_object_at(std::span<const TSNode> ancestors,
                                               std::span<const std::int32_t> deciders, const DetailContext& context);

}  // namespace tarvelline::parser::details
